#pragma once

#include "platform/win32_api.h"

namespace posix {

// SHFileOperationW: FO_MOVE to the move of shell_move, FO_DELETE with FOF_ALLOWUNDO to the
// trash. FO_DELETE without FOF_ALLOWUNDO is refused (this layer never deletes for good), and so
// are FO_COPY and FO_RENAME, which the program never asks for.
int WINAPI shell_file_operation(LPSHFILEOPSTRUCTW op);

}  // namespace posix
