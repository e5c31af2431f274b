#include "platform/posix/move/rename_no_replace.h"

#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/move/file_identity.h"

namespace posix {
namespace {

// The folder that holds `to` (relative to `to_fd`), opened: by itself where `to` is a name
// directly in it. -1 with errno set on failure; the caller closes any other.
int open_folder_of(int to_fd, const char* to, bool& own) {
    const char* slash = std::strrchr(to, '/');
    own = slash || to_fd == AT_FDCWD;
    if (!own) return to_fd;
    const std::string folder = !slash ? "." : slash == to ? "/" : std::string(to, slash);
    return sys_openat(to_fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int sync_folder_of(int to_fd, const char* to) {
    bool own = false;
    const int folder = open_folder_of(to_fd, to, own);
    if (folder < 0) return errno;
    fd_guard opened(own ? folder : -1);
    return sys_fsync(folder) == 0 ? 0 : errno;
}

int by_link(int from_fd, const char* from, int to_fd, const char* to, int* open_file) {
    struct stat opened {};
    if (open_file && sys_fstat(*open_file, &opened) != 0) return errno;
    if (sys_linkat(from_fd, from, to_fd, to, 0) != 0) return errno;
    if (open_file) {
        sys_close(*open_file);
        *open_file = -1;
        // Its other name stays where it no longer stands for the file: it is in place anyway.
        struct stat there {};
        if (sys_fstatat(from_fd, from, &there, AT_SYMLINK_NOFOLLOW) == 0 && same_file(there, opened))
            sys_unlinkat(from_fd, from, 0);
        return 0;
    }
    // The new name on disk before the old one goes, which may be on disk at once: else a power
    // cut between the two could leave the file with no name at all.
    int error = sync_folder_of(to_fd, to);
    if (!error && sys_unlinkat(from_fd, from, 0) == 0) return 0;
    if (!error) error = errno;
    sys_unlinkat(to_fd, to, 0);  // the name just made, so that the file keeps only its old one
    return error;
}

// The look and the rename, `folder_fd` locked meanwhile.
int look_then_rename(int folder_fd, int from_fd, const char* from, int to_fd, const char* to) {
    // A folder without locks is left unlocked: the look still keeps every file in view.
    while (sys_flock(folder_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    int error = 0;
    struct stat st {};
    if (sys_fstatat(to_fd, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        error = EEXIST;
    else if (errno != ENOENT)
        error = errno;
    else if (sys_renameat(from_fd, from, to_fd, to) != 0)
        error = errno;
    sys_flock(folder_fd, LOCK_UN);
    return error;
}

int by_look_under_lock(int from_fd, const char* from, int to_fd, const char* to) {
    const char* slash = std::strrchr(to, '/');
    // A name directly in an open folder: that folder's own descriptor takes the lock.
    if (!slash && to_fd != AT_FDCWD) return look_then_rename(to_fd, from_fd, from, to_fd, to);
    const std::string folder = !slash ? "." : slash == to ? "/" : std::string(to, slash);
    fd_guard folder_fd(sys_openat(to_fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder_fd.fd < 0) return errno;
    return look_then_rename(folder_fd.fd, from_fd, from, to_fd, to);
}

}  // namespace

bool no_links_here(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK || error == EINVAL;
}

int rename_no_replace(int from_fd, const char* from, int to_fd, const char* to, rename_support* learnt,
                      int* open_file) {
    rename_support none;
    rename_support& known = learnt ? *learnt : none;
    if (!known.no_replace_missing) {
        if (sys_renameat2(from_fd, from, to_fd, to, RENAME_NOREPLACE) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS) return errno;
        known.no_replace_missing = true;
    }
    if (!known.links_missing) {
        const int linked = by_link(from_fd, from, to_fd, to, open_file);
        if (!no_links_here(linked)) return linked;
        known.links_missing = true;
    }
    return by_look_under_lock(from_fd, from, to_fd, to);
}

}  // namespace posix
