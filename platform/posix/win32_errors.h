// The result codes the layer's SHFileOperationW returns, with their Win32 values, and the
// translation of an errno into them (the errno itself is kept nowhere: the core looks only at
// zero or not zero).
#pragma once

namespace posix {

inline constexpr int win_error_file_not_found = 2;     // ERROR_FILE_NOT_FOUND
inline constexpr int win_error_path_not_found = 3;     // ERROR_PATH_NOT_FOUND
inline constexpr int win_error_access_denied = 5;      // ERROR_ACCESS_DENIED
inline constexpr int win_error_not_same_device = 17;   // ERROR_NOT_SAME_DEVICE
inline constexpr int win_error_write_protect = 19;     // ERROR_WRITE_PROTECT
inline constexpr int win_error_gen_failure = 31;       // ERROR_GEN_FAILURE
inline constexpr int win_error_not_supported = 50;     // ERROR_NOT_SUPPORTED
inline constexpr int win_error_file_exists = 80;       // ERROR_FILE_EXISTS
inline constexpr int win_error_invalid_parameter = 87; // ERROR_INVALID_PARAMETER
inline constexpr int win_error_disk_full = 112;        // ERROR_DISK_FULL
inline constexpr int win_error_invalid_name = 123;     // ERROR_INVALID_NAME
inline constexpr int win_error_bad_pathname = 161;     // ERROR_BAD_PATHNAME
inline constexpr int win_error_busy = 170;             // ERROR_BUSY
inline constexpr int win_error_already_exists = 183;   // ERROR_ALREADY_EXISTS
inline constexpr int win_error_cancelled = 1223;       // ERROR_CANCELLED
inline constexpr int win_error_same_file = 0x71;       // the shell's "source and target are the same"

int win32_error_from_errno(int error);

}  // namespace posix
