// A throwaway world for one run: a fresh folder below the system's temporary folder holding the
// home (with its XDG folders), the 32-bit program files folder, a folder outside every plan
// path that links may point into, and the run's current folder. HOME, every XDG_* folder
// variable and WINEPREFIX point into it, so a run can never reach the real home or trash.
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

    plan_bases bases() const { return {documents, local_app_data, program_files}; }
};

// Makes the folders, writes the XDG configuration (chosen at random: defaults, absolute
// settings, ignored relative ones, a user-dirs.dirs Documents folder that is renamed, not ASCII
// or very deep) and sets the environment. The root is empty when no folder could be made.
sandbox make_sandbox(std::mt19937_64& rng);

// Deletes the sandbox, after checking that it is one this code made below the temporary
// folder; read-only folders are made writable first.
void remove_sandbox(const sandbox& sb);

// Mounts a small tmpfs at `folder` (made with its parents), a second file system for moves
// across file systems and for a top-folder trash; `uid` is whose trash it will hold. Needs root
// in a private mount namespace; false when it cannot be made.
bool mount_second_file_system(sandbox& sb, const std::string& folder, unsigned uid);

// Changes the owner of everything in the sandbox (for runs as an unprivileged user).
void give_sandbox_to(const sandbox& sb, unsigned uid, unsigned gid);

}  // namespace lost
