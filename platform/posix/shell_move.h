#pragma once

#include <string>
#include <vector>

#include "platform/win32_api.h"

namespace posix {

// FO_MOVE. Each source is one item, or a folder followed by a pattern over its entries. Nothing
// is ever replaced silently: a name clash asks Yes / No / Cancel on the terminal, and Yes sends
// the existing file to the trash before the move. Returns 0 when all went, ERROR_CANCELLED with
// `*aborted` set after a No or Cancel, and another Win32 code after a failure.
int shell_move(const std::vector<std::string>& sources, const std::string& target,
               FILEOP_FLAGS flags, const char16_t* progress_title, BOOL* aborted);

}  // namespace posix
