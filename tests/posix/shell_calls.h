// SHFileOperationW of the real layer, called as the core calls it: the list form (each path
// NUL-ended, one more NUL at the end) and the core's flags.
#pragma once

#include <string>

#include "fileops/shell_ops.h"
#include "platform/win32_api.h"

struct shell_result {
    int code;
    bool aborted;
};
shell_result shell_move(const std::u16string& from, const std::u16string& to,
                        FILEOP_FLAGS flags = move_flags, const char16_t* title = move_progress_title);
shell_result shell_delete(const std::u16string& path, FILEOP_FLAGS flags = recycle_flags);
