// Where an item's trash is: the home trash, found on resolved folders, or the top-folder trash
// of the item's mount, each made as needed and used only when it is a folder of the user's.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace posix {

// A trash folder ready to take an item: its `info` and `files` folders open.
struct trash_dir {
    std::string path;    // the folder holding info/ and files/
    std::string topdir;  // the mount it serves; empty for the home trash
};

// The home trash: its place below the data folder as the kernel resolves that folder, its path
// as the environment spells it (when that is clean), and the device it lives on, or will once
// made.
struct home_trash {
    std::string path;
    std::optional<std::string> spelled;
    dev_t device = 0;
};

// ${XDG_DATA_HOME:-$HOME/.local/share}/Trash; ENOTSUP when neither names a folder, since an
// item must then stay where it is rather than go to a trash no file manager shows. 0 or an errno.
int find_home_trash(home_trash& trash);

// Whether the home trash could take an item, without making anything: each of it, its info/
// and its files/ that exists is a real folder of the user's. 0 or an errno.
int check_home_trash(const std::string& trash, uid_t uid);

// Makes the home trash as needed and checks it is ours and on `device`. 0 or an errno.
int open_home_trash(const std::string& trash, dev_t device, uid_t uid);

// The mount point holding `folder` (a resolved folder on `device`). An errno when a folder on
// the way up cannot be examined, since a guess would put the trash where no tool looks for it.
int topdir_of(const std::string& folder, dev_t device, std::string& top);

// $topdir/.Trash/$uid when .Trash is a real, sticky folder, else $topdir/.Trash-$uid; made as
// needed, nothing when neither can be ours.
std::optional<trash_dir> topdir_trash_for(const std::string& top, uid_t uid);

}  // namespace posix
