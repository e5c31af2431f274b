#pragma once

#include "platform/win32_api.h"

namespace posix {

// MessageBoxW as a text dialog on the controlling terminal:
//
//   == <caption> ==
//   <icon tag><text, each "\r\n" ending a line>
//   <buttons>: <- the user's line is read here
//
// An empty line picks the first button; a line whose first letter is a button's letter, in
// either case, picks that button; Esc or end of input picks Cancel where there is one, else OK;
// anything else asks again. Without a terminal, or for text that cannot be shown, it returns 0.
int WINAPI terminal_message_box(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

}  // namespace posix
