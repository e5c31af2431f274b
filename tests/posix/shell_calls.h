// SHFileOperationW of the real layer, called as the core calls it: the list form (each path
// NUL-ended, one more NUL at the end) and the core's flags.
#pragma once

#include <string>

#include "platform/win32_api.h"

struct shell_result {
    int code;
    bool aborted;
};
shell_result shell_move(const std::u16string& from, const std::u16string& to,
                        FILEOP_FLAGS flags = 0x5280, const char16_t* title = u"Moving contents");
shell_result shell_delete(const std::u16string& path, FILEOP_FLAGS flags = 0x4054);
