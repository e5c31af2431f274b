#include "platform/posix/move/move_errors.h"

#include "platform/posix/kernel/win32_errors.h"

namespace posix {

int win32_error_from_move(int error) {
    switch (error) {
        case move_error_cancelled: return ERROR_CANCELLED;
        case move_error_same_file: return DE_SAMEFILE;
        case move_error_invalid_name: return ERROR_INVALID_NAME;
        case move_error_source_changed: return ERROR_GEN_FAILURE;
        default: return win32_error_from_errno(error);
    }
}

}  // namespace posix
