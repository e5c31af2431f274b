#include "platform/posix/no_replace_rename.h"

#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/syscalls.h"

namespace posix {
namespace {

// What linkat answers where the file system or the kind of file has no hard links.
bool no_links_here(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK || error == EINVAL;
}

int by_link(int from_fd, const char* from, int to_fd, const char* to) {
    if (sys_linkat(from_fd, from, to_fd, to, 0) != 0) return errno;
    if (sys_unlinkat(from_fd, from, 0) == 0) return 0;
    const int error = errno;
    sys_unlinkat(to_fd, to, 0);  // the name just made, so that the file keeps only its old one
    return error;
}

// The folder that holds `to`, open, for its lock.
int folder_of(int to_fd, const char* to) {
    const char* slash = std::strrchr(to, '/');
    const std::string folder = !slash ? "." : slash == to ? "/" : std::string(to, slash);
    return sys_openat(to_fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int by_look_under_lock(int from_fd, const char* from, int to_fd, const char* to) {
    fd_guard folder(folder_of(to_fd, to));
    if (folder.fd < 0) return errno;
    // A folder without locks is left unlocked: the look still keeps every file in view.
    while (sys_flock(folder.fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st {};
    if (sys_fstatat(to_fd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    // The lock goes with the descriptor.
    return sys_renameat(from_fd, from, to_fd, to) == 0 ? 0 : errno;
}

}  // namespace

int rename_no_replace(int from_fd, const char* from, int to_fd, const char* to) {
    if (sys_renameat2(from_fd, from, to_fd, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    const int linked = by_link(from_fd, from, to_fd, to);
    if (!no_links_here(linked)) return linked;
    return by_look_under_lock(from_fd, from, to_fd, to);
}

}  // namespace posix
