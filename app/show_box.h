#pragma once

#include <string_view>

#include "platform/win32_api.h"

// The caption of every box of the program.
inline constexpr char16_t box_caption[] = u"Tivalde Cleanup Tool 0.9.4";

// Shows one message box without an owner window and returns the button the user picked.
int show_box(std::u16string_view text, UINT type);
