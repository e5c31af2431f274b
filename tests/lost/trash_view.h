// The content of a freedesktop.org trash folder: every files/NAME and info/NAME.trashinfo, paired
// by NAME, with the info file read the way the listing and restore tools read it.
#pragma once

#include <map>
#include <string>

namespace lost {

struct trash_entry {
    std::string folder;         // the trash folder
    std::string name;           // NAME
    std::string topdir;         // the mount a top-folder trash serves; empty for the home trash
    bool has_item = false;      // files/NAME exists (as anything)
    bool has_info = false;      // info/NAME.trashinfo exists
    std::string info_text;      // the info file's bytes
    std::string original;       // Path= decoded (and joined to the top folder); empty when bad
    std::string raw_path;       // Path= as written
    std::string deletion_date;  // DeletionDate= as written
};

// Keyed by the item's path, folder + "/files/" + NAME. A trash folder that does not exist gives
// an empty map. `topdir` is the mount a top-folder trash serves (its Path= is relative to it),
// empty for the home trash.
std::map<std::string, trash_entry> read_trash(const std::string& trash_folder,
                                              const std::string& topdir = "");

// Why the info file is not what the listing and restore tools need, or "" when it is: the
// header, Path= absolute in the home trash and relative in a top-folder trash, every byte
// outside A-Za-z0-9._~/- encoded as %XX in upper case, no "." or ".." component, and
// DeletionDate= as YYYY-MM-DDThh:mm:ss.
std::string info_file_fault(const trash_entry& e);

}  // namespace lost
