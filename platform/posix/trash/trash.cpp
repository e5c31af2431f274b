#include "platform/posix/trash/trash.h"

#include <sys/sysmacros.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include "platform/posix/folders/make_folders.h"
#include "platform/posix/kernel/absolute_path.h"
#include "platform/posix/move/rename_no_replace.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/trash/trash_folders.h"
#include "platform/posix/trash/trash_info.h"
#include "platform/posix/kernel/windows_paths.h"

namespace posix {
namespace {

bool touches(const std::string& item, const std::string& trash) {
    return is_within(item, trash) || is_within(trash, item);
}

// An item as trash_item sees it: its path as given (clean), where it really is (the folder
// resolved, the name kept, so a link stays a link), and the device a rename of it sees.
struct item_place {
    std::string clean;
    std::string real_parent;
    std::string real;
    std::string name;
    dev_t device = 0;
};

// Finds the item; refuses "/" and mount points (EBUSY).
int examine_item(std::string_view native, item_place& item) {
    if (native.empty()) return ENOENT;
    if (const int error = absolute_clean_path(native, item.clean)) return error;
    if (item.clean == "/") return EBUSY;

    struct statx st {};
    if (sys_statx(AT_FDCWD, item.clean.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_INO, &st) != 0)
        return errno;
    if ((st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return EBUSY;
    const bool is_folder = S_ISDIR(st.stx_mode);
    const dev_t own_device = makedev(st.stx_dev_major, st.stx_dev_minor);

    item.name = name_of(item.clean);
    char parent_buf[PATH_MAX];
    if (!sys_realpath(parent_of(item.clean).c_str(), parent_buf)) return errno;
    item.real_parent = parent_buf;
    struct stat parent {};
    if (sys_stat(item.real_parent.c_str(), &parent) != 0) return errno;
    if (is_folder && own_device != parent.st_dev) return EBUSY;  // a mount point
    // A file's own device can differ from its folder's on overlay file systems; the folder's
    // is the one a rename sees.
    item.device = is_folder ? own_device : parent.st_dev;
    item.real = join(item.real_parent, item.name);
    return 0;
}

// The trash that serves the item, made as needed: the home trash for an item on its file
// system, else the top-folder trash of the item's mount. Refuses the trash itself, anything in
// it and anything above it (EINVAL). Without a home trash nothing is trashed: an item never
// falls back to a top-folder trash because the home trash is unknown or failed.
int trash_for(const item_place& item, trash_dir& trash) {
    const uid_t uid = sys_geteuid();
    home_trash home;
    if (const int error = find_home_trash(home)) return error;
    if (touches(item.real, home.path) || (home.spelled && touches(item.clean, *home.spelled))) return EINVAL;

    // An item on the home trash's file system goes there or nowhere: a failing home trash must
    // not scatter the user's items into the mount's top folder.
    if (home.device == item.device) {
        if (const int error = open_home_trash(home.path, item.device, uid)) return error;
        trash = trash_dir{home.path, ""};
        return 0;
    }
    // An item elsewhere goes to its mount's trash only while there is a home trash at all.
    if (const int error = check_home_trash(home.path, uid)) return error;
    std::string top;
    if (const int error = topdir_of(item.real_parent, item.device, top)) return error;
    const std::string uid_text = std::to_string(uid);
    if (touches(item.real, join(top, ".Trash")) || touches(item.real, join(top, ".Trash-" + uid_text)))
        return EINVAL;
    std::optional<trash_dir> found = topdir_trash_for(top, uid);
    if (!found) return ENOTSUP;
    trash = std::move(*found);
    return 0;
}

// The path an info file records: absolute in the home trash, relative to the mount in a
// top-folder trash.
std::string original_path(const item_place& item, const trash_dir& trash) {
    if (trash.topdir.empty()) return item.clean;
    return item.real.substr(trash.topdir == "/" ? 1 : trash.topdir.size() + 1);
}

// Reserves the info file, then moves the item in with one rename; the info file goes again
// when the rename fails.
int move_into(const item_place& item, const trash_dir& trash, const std::string& info, trashed_item* where) {
    fd_guard info_fd(sys_open((trash.path + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (info_fd.fd < 0) return errno;
    fd_guard files_fd(sys_open((trash.path + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (files_fd.fd < 0) return errno;

    std::string chosen;
    if (const int error = reserve_info_file(info_fd.fd, files_fd.fd, item.name, info, chosen)) return error;
    const std::string info_name = chosen + std::string(info_suffix);
    // The info file's name on disk before the item moves: else a power cut may leave the item
    // in files/ with nothing that lists it.
    if (sys_fsync(info_fd.fd) != 0) {
        const int error = errno;
        sys_unlinkat(info_fd.fd, info_name.c_str(), 0);
        return error;
    }

    if (const int error = rename_no_replace(AT_FDCWD, item.real.c_str(), files_fd.fd, chosen.c_str())) {
        sys_unlinkat(info_fd.fd, info_name.c_str(), 0);
        return error;
    }
    // A caller that keeps where the item went relies on it being there (a file that a Yes
    // replaces makes room for the new one): its new name on disk first, else a power cut after
    // the new file took the old name could leave the item nowhere.
    if (where && sys_fsync(files_fd.fd) != 0) {
        const int error = errno;
        // Back where it was, listed nowhere; should that fail, it stays in the trash, listed.
        if (rename_no_replace(files_fd.fd, chosen.c_str(), AT_FDCWD, item.real.c_str()) == 0)
            sys_unlinkat(info_fd.fd, info_name.c_str(), 0);
        return error;
    }
    if (where) {
        where->files_path = trash.path + "/files/" + chosen;
        where->info_path = trash.path + "/info/" + chosen + std::string(info_suffix);
    }
    return 0;
}

}  // namespace

int trash_item(std::string_view native) { return trash_item(native, nullptr); }

int trash_item(std::string_view native, trashed_item* where) {
    item_place item;
    if (const int error = examine_item(native, item)) return error;
    trash_dir trash;
    if (const int error = trash_for(item, trash)) return error;
    return move_into(item, trash, info_file_text(original_path(item, trash)), where);
}

int untrash_item(const trashed_item& where, std::string_view native) {
    if (where.files_path.empty() || where.info_path.empty() || native.empty()) return EINVAL;
    const std::string target(native);
    // Putting back must never replace what now stands there.
    if (const int error = rename_no_replace(AT_FDCWD, where.files_path.c_str(), AT_FDCWD, target.c_str()))
        return error;
    // The item's name back on disk before its info file goes, so that a power cut never leaves
    // it in files/ unlisted.
    if (const int error = sync_folder(parent_of(target))) return error;
    // The item is back; an info file left over would only list an entry that cannot be restored.
    if (sys_unlinkat(AT_FDCWD, where.info_path.c_str(), 0) != 0) return errno;
    return 0;
}

}  // namespace posix
