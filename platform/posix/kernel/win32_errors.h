// The Win32 code of an errno, for the layer's answers at the seam. The layer carries errno
// values inside (a move keeps its first one in its state); they become Win32 codes only here,
// where a call returns to the core.
#pragma once

#include "platform/win32_api.h"

namespace posix {

// SHFileOperationW's code: a missing item, or a file where a folder should be on the way, is
// ERROR_FILE_NOT_FOUND; a failure to look says what failed.
int win32_error_from_errno(int error);

// GetFileAttributesW's: the same, except that a file where a folder should be on the way is
// ERROR_PATH_NOT_FOUND, as Windows answers a path through a file.
DWORD query_error_from_errno(int error);

// SHCreateDirectoryExW's: a folder already there (EISDIR) is ERROR_ALREADY_EXISTS, anything
// else there (EEXIST) ERROR_FILE_EXISTS; a missing folder on the way, or a file there, is
// ERROR_PATH_NOT_FOUND; a path that is not absolute and clean (EINVAL) ERROR_BAD_PATHNAME, and
// one that cannot be spelled (EILSEQ) ERROR_INVALID_NAME; the rest as a move's.
int folder_error_from_errno(int error);

// The same codes by the names the move tests still spell them with; the values live in
// win32_api.h alone.
inline constexpr int win_error_file_not_found = ERROR_FILE_NOT_FOUND;
inline constexpr int win_error_gen_failure = ERROR_GEN_FAILURE;
inline constexpr int win_error_invalid_name = ERROR_INVALID_NAME;
inline constexpr int win_error_already_exists = ERROR_ALREADY_EXISTS;
inline constexpr int win_error_cancelled = ERROR_CANCELLED;
inline constexpr int win_error_same_file = DE_SAMEFILE;

}  // namespace posix
