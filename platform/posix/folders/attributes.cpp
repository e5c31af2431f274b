#include "platform/posix/folders/attributes.h"

#include <cerrno>

#include "platform/posix/kernel/kernel_paths.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/kernel/win32_errors.h"
#include "platform/posix/kernel/windows_paths.h"

namespace posix {
namespace {

thread_local DWORD thread_last_error = 0;

DWORD failed(DWORD error) {
    thread_last_error = error;
    return INVALID_FILE_ATTRIBUTES;
}

bool hidden_name(std::string_view path) {
    const std::string_view name = last_component(path);
    return !name.empty() && name.front() == '.' && name != "." && name != "..";
}

}  // namespace

DWORD WINAPI file_attributes(LPCWSTR path) {
    const std::optional<std::string> native = native_path(path);
    if (!native || native->empty()) return failed(ERROR_INVALID_NAME);
    struct stat st {};
    if (sys_lstat(native->c_str(), &st) != 0) return failed(query_error_from_errno(errno));
    DWORD attributes = 0;
    if (hidden_name(*native)) attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (S_ISDIR(st.st_mode)) return attributes | FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISLNK(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target {};
        if (sys_stat(native->c_str(), &target) == 0 && S_ISDIR(target.st_mode))
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
        return attributes;
    }
    // Read-only where nobody may write it; Windows has no finer grain to show.
    if ((st.st_mode & 0222) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    if (S_ISREG(st.st_mode)) return attributes | FILE_ATTRIBUTE_ARCHIVE;
    // Devices, pipes and sockets are plain non-folders to the program, never FILE_ATTRIBUTE_DEVICE,
    // which the core would take for a folder.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

DWORD WINAPI last_error() { return thread_last_error; }

}  // namespace posix
