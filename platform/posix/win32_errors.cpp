#include "platform/posix/win32_errors.h"

#include <cerrno>

namespace posix {

int win32_error_from_errno(int error) {
    switch (error) {
        case 0: return 0;
        case ENOENT:
        case ENOTDIR: return win_error_file_not_found;
        case EACCES:
        case EPERM: return win_error_access_denied;
        case EXDEV: return win_error_not_same_device;
        case EROFS: return win_error_write_protect;
        case ENOSPC:
        case EDQUOT: return win_error_disk_full;
        case EEXIST:
        case ENOTEMPTY: return win_error_already_exists;
        case EBUSY: return win_error_busy;
        case ENAMETOOLONG:
        case EILSEQ: return win_error_invalid_name;
        case EINVAL: return win_error_invalid_parameter;
        case ENOTSUP: return win_error_not_supported;
        default: return win_error_gen_failure;
    }
}

}  // namespace posix
