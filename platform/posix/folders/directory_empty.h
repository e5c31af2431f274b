#pragma once

#include "platform/win32_api.h"

namespace posix {

// PathIsDirectoryEmptyW: true for a folder (reached through links, as Windows does) that holds
// nothing but "." and ".."; false for a file, a missing path or a folder it cannot read.
BOOL WINAPI directory_is_empty(LPCWSTR path);

}  // namespace posix
