#pragma once

#include <string>

#include "platform/win32_api.h"

// FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO, and FOF_WANTNUKEWARNING so that the shell asks
// before it would destroy an item it cannot put in the Recycle Bin.
inline constexpr FILEOP_FLAGS recycle_flags = 0x4054;
// FOF_FILESONLY | FOF_NOCONFIRMMKDIR | FOF_NORECURSION | FOF_WANTNUKEWARNING.
inline constexpr FILEOP_FLAGS move_flags = 0x5280;
inline constexpr char16_t move_progress_title[] = u"Moving contents";

// One path as a shell path list: the path, a NUL that ends it and a NUL that ends the list
// (the string's own terminator follows them).
std::u16string path_list(const std::u16string& path);

// Sends one file or folder tree to the Recycle Bin. True when the shell reports success and
// nothing was aborted.
bool recycle_item(const std::u16string& path);

// Moves `source` (which may end in a wildcard) to `target` through the shell, same rule.
bool move_item(const std::u16string& source, const std::u16string& target);
