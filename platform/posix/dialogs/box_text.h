// What both faces of MessageBoxW take from its arguments: the buttons and icon the type asks
// for, and the caption and text in UTF-8, each "\r\n" of the text a line break.
#pragma once

#include <optional>
#include <string>

#include "platform/posix/dialogs/box_kinds.h"
#include "platform/win32_api.h"

namespace posix {

struct box_text {
    box_buttons row;
    box_icon icon;
    std::string caption;
    std::string text;
};

// Nothing for a kind of box neither face draws, or for text that cannot be shown: the call
// then returns 0 without drawing anything.
std::optional<box_text> box_text_for(LPCWSTR text, LPCWSTR caption, UINT type);

}  // namespace posix
