#include "platform/posix/move_errors.h"

#include "platform/posix/win32_errors.h"

namespace posix {

int win32_error_from_move(int error) {
    switch (error) {
        case move_error_cancelled: return win_error_cancelled;
        case move_error_same_file: return win_error_same_file;
        case move_error_invalid_name: return win_error_invalid_name;
        case move_error_source_changed: return win_error_gen_failure;
        default: return win32_error_from_errno(error);
    }
}

}  // namespace posix
