// A throwaway world for one run: a fresh folder below the system's temporary folder (or on a
// disk image of the test's own) holding the home (with its XDG folders), the 32-bit program
// files folder, a folder outside every plan path that links may point into, and the run's
// current folder. HOME, every XDG_* folder variable and WINEPREFIX point into it, so a run can
// never reach the real home or trash.
#pragma once

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/lost/plan_paths.h"

namespace lost {

struct sandbox {
    std::string root;
    std::string home;
    std::string documents;       // where FOLDERID_Documents must resolve
    std::string local_app_data;  // FOLDERID_LocalAppData (XDG_DATA_HOME)
    std::string roaming;         // FOLDERID_RoamingAppData (XDG_CONFIG_HOME)
    std::string program_files;   // handed to the program as FOLDERID_ProgramFilesX86
    std::string trash;           // the home trash, below local_app_data
    // Top-folder trashes to watch as well (".Trash-<uid>" on a second file system), each with
    // the mount it serves.
    std::vector<std::pair<std::string, std::string>> other_trashes;
    std::vector<std::string> mounts;  // second file systems mounted inside, unmounted on removal
    std::string outside;         // link targets; nothing here may ever change
    std::string cwd;             // the run's current folder; nothing here may change either
    std::string how;             // how the XDG folders were configured, for failure messages
    bool hostile_environment = false;  // one of the hostile choices was made
    // Whether the layer can resolve each folder. One it cannot is still made and filled, so that
    // a run which reached it anyway shows as a change outside the plan.
    bool documents_found = true, local_app_data_found = true, roaming_found = true;
    // Whether the layer has a home trash to use at all; without one, nothing may be trashed.
    bool home_trash = true;
    // The file system the sandbox has to itself (empty: the temporary folder's), and the trash
    // at its top, where no item may go.
    std::string disk;
    std::string own_top_trash;
    // Where a layer that misread the Documents folder's name would work instead ("Docs/Work"
    // for "Docs\Work"); empty when there is no such place.
    std::string look_alike_documents;

    // The folders as the plan sees them: one the layer cannot resolve lies nowhere.
    plan_bases bases() const {
        const std::string nowhere = root + "/(unresolved)";
        return {documents_found ? documents : nowhere + "/Documents",
                local_app_data_found ? local_app_data : nowhere + "/LocalAppData", program_files};
    }
    // Where the profile is made.
    plan_bases built_bases() const { return {documents, local_app_data, program_files}; }
};

struct sandbox_options {
    // Hostile environments as well: HOME and XDG values with "//", "/x/.." and trailing
    // slashes, HOME unset, a settings file that is a FIFO or a device, known folders that name
    // a FIFO or a device or hold a backslash.
    bool hostile = false;
    // Put the sandbox on a file system that holds nothing else (an ext4 image on a loop device,
    // mounted in this process's private mount namespace; root only), so that a trash at the top
    // of the home file system is the test's own.
    bool own_file_system = false;
};

// Makes the folders, writes the XDG configuration (chosen at random: defaults, absolute
// settings, ignored relative ones, a user-dirs.dirs Documents folder that is renamed, not ASCII
// or very deep) and sets the environment. The root is empty when no folder could be made.
sandbox make_sandbox(std::mt19937_64& rng, const sandbox_options& options = {});

// Deletes the sandbox, after checking that it is one this code made below the temporary
// folder or on its disk; read-only folders are made writable first.
void remove_sandbox(const sandbox& sb);

// Mounts a small file system at `folder` (made with its parents), a second file system for moves
// across file systems and for a top-folder trash; `uid` is whose trash it will hold. A tmpfs,
// or an ext4 image on a loop device where what reaches the disk matters. Needs root in a
// private mount namespace; false when it cannot be made.
enum class second_disk { tmpfs, ext4 };
bool mount_second_file_system(sandbox& sb, const std::string& folder, unsigned uid,
                              second_disk kind = second_disk::tmpfs);

// Changes the owner of everything in the sandbox (for runs as an unprivileged user).
void give_sandbox_to(const sandbox& sb, unsigned uid, unsigned gid);

}  // namespace lost
