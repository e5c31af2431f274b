#include "platform/posix/folders/make_folders.h"

#include <cerrno>
#include <optional>

#include "platform/posix/kernel/absolute_path.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/kernel/win32_errors.h"
#include "platform/posix/kernel/windows_paths.h"

namespace posix {
namespace {

// A folder already at the path: 0; something else: ENOTDIR, as for a file on the way to it;
// nothing: ENOENT; else the errno.
int folder_there(const std::string& path) {
    struct stat st {};
    if (sys_stat(path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// The folder of a seam path, made with its parents. EISDIR when it was there already, EEXIST
// when something else is; the errno of what failed otherwise.
int make_seam_folder(LPCWSTR path) {
    const std::optional<std::string> native = native_path(path);
    if (!native) return EILSEQ;
    if (native->empty() || native->front() != '/') return EINVAL;
    // The path as the shell's move takes its target, ".." included.
    std::string clean;
    if (const int error = absolute_folder_path(*native, clean))
        return error == ENOENT || error == ENOTDIR ? error : EINVAL;
    struct stat st {};
    if (sys_stat(clean.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
    return make_folder_chain(clean, 0777);
}

}  // namespace

int sync_folder(const std::string& path) {
    fd_guard folder(sys_open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) return errno;
    return sys_fsync(folder.fd) == 0 ? 0 : errno;
}

int make_folder_durably(const std::string& path, mode_t mode) {
    if (sys_mkdirat(AT_FDCWD, path.c_str(), mode) != 0) return errno;
    // A power cut would otherwise take the new folder's name, and whatever goes in it next
    // would end up in lost+found.
    return sync_folder(parent_of(path));
}

int make_folder_chain(const std::string& path, mode_t mode) {
    const int there = folder_there(path);
    if (there != ENOENT) return there;
    if (path != "/")
        if (const int error = make_folder_chain(parent_of(path), mode)) return error;
    const int error = make_folder_durably(path, mode);
    // Made meanwhile by someone else: a folder there is all that is asked.
    return error == EEXIST ? folder_there(path) : error;
}

int WINAPI make_folder_with_parents(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES*) {
    return folder_error_from_errno(make_seam_folder(path));
}

}  // namespace posix
