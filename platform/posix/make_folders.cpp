#include "platform/posix/make_folders.h"

#include <cerrno>

#include "platform/posix/syscalls.h"
#include "platform/posix/windows_paths.h"

namespace posix {

bool make_folder_chain(const std::string& path, mode_t mode) {
    struct stat st {};
    if (sys_stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        // The stat succeeded, so errno is set by hand: the callers read it after a false.
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT) return false;
    // Parents come first: with only /a there, /a/b/c recurses up to /a, then makes /a/b and /a/b/c
    // on the way back.
    if (path != "/" && !make_folder_chain(parent_of(path), mode)) return false;
    return sys_mkdirat(AT_FDCWD, path.c_str(), mode) == 0 || errno == EEXIST;
}

}  // namespace posix
