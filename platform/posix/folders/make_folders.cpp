#include "platform/posix/folders/make_folders.h"

#include <cerrno>
#include <optional>

#include "platform/posix/kernel/absolute_path.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/kernel/win32_errors.h"
#include "platform/posix/kernel/windows_paths.h"

namespace posix {

bool make_folder_chain(const std::string& path, mode_t mode) {
    struct stat st {};
    if (sys_stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT) return false;
    if (path != "/" && !make_folder_chain(parent_of(path), mode)) return false;
    return sys_mkdirat(AT_FDCWD, path.c_str(), mode) == 0 || errno == EEXIST;
}

int WINAPI make_folder_with_parents(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES*) {
    const std::optional<std::string> native = native_path(path);
    if (!native) return ERROR_INVALID_NAME;
    if (native->empty() || native->front() != '/') return ERROR_BAD_PATHNAME;
    // The path as the shell's move takes its target, ".." included.
    std::string clean;
    if (const int error = absolute_folder_path(*native, clean))
        return error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_BAD_PATHNAME;
    struct stat st {};
    if (sys_stat(clean.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    if (!make_folder_chain(clean, 0777)) {
        // A file where a parent folder should be: the path cannot be made.
        return errno == ENOTDIR || errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                                   : win32_error_from_errno(errno);
    }
    return ERROR_SUCCESS;
}

}  // namespace posix
