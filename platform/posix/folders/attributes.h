#pragma once

#include "platform/win32_api.h"

namespace posix {

// GetFileAttributesW by lstat: the item itself, never what a link points at, except that a link
// to a folder also carries the folder bit, as Windows reports directory links.
// On failure it sets the thread's last error: ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND
// where nothing is there, another code where the query itself failed.
DWORD WINAPI file_attributes(LPCWSTR path);

// GetLastError: the code the last failed file_attributes on this thread set.
DWORD WINAPI last_error();

}  // namespace posix
