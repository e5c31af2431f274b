#pragma once

#include <string>
#include <vector>

#include "platform/win32_api.h"

namespace posix {

// FO_MOVE. Each source is one item, or a folder followed by a pattern over its entries. Nothing
// is ever replaced silently: a name clash asks Yes / No / Cancel on the terminal, and Yes sends
// the existing file to the trash as the new one goes in (it comes back should the new one fail
// to arrive). Across file systems see cross_move.h. Returns 0 when all went,
// move_error_cancelled with `*aborted` set after a No or Cancel, and otherwise the errno (or
// move_error_*) of the first failure; win32_error_from_move turns it into the Win32 code.
int shell_move(const std::vector<std::string>& sources, const std::string& target,
               FILEOP_FLAGS flags, const char16_t* progress_title, BOOL* aborted);

}  // namespace posix
