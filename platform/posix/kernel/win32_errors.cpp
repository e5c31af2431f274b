#include "platform/posix/kernel/win32_errors.h"

#include <cerrno>

namespace posix {

int win32_error_from_errno(int error) {
    switch (error) {
        case 0: return 0;
        case ENOENT:
        case ENOTDIR: return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM: return ERROR_ACCESS_DENIED;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case EROFS: return ERROR_WRITE_PROTECT;
        case ENOSPC:
        case EDQUOT: return ERROR_DISK_FULL;
        case EEXIST:
        case ENOTEMPTY: return ERROR_ALREADY_EXISTS;
        case EBUSY: return ERROR_BUSY;
        case ENAMETOOLONG:
        case EILSEQ: return ERROR_INVALID_NAME;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case ENOTSUP: return ERROR_NOT_SUPPORTED;
        default: return ERROR_GEN_FAILURE;
    }
}

int folder_error_from_errno(int error) {
    switch (error) {
        case EISDIR: return ERROR_ALREADY_EXISTS;
        case EEXIST: return ERROR_FILE_EXISTS;
        case ENOENT:
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EINVAL: return ERROR_BAD_PATHNAME;
        default: return win32_error_from_errno(error);
    }
}

DWORD query_error_from_errno(int error) {
    if (error == ENOTDIR) return ERROR_PATH_NOT_FOUND;
    return static_cast<DWORD>(win32_error_from_errno(error));
}

}  // namespace posix
