#pragma once

#include "platform/win32_api.h"

namespace posix {

// GetFileAttributesW by lstat: the item itself, never what a link points at, except that a link
// to a folder also carries the folder bit, as Windows reports directory links.
DWORD WINAPI file_attributes(LPCWSTR path);

}  // namespace posix
