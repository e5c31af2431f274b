#pragma once

#include "platform/win32_api.h"

namespace posix {

// MessageBoxW as a text dialog on the controlling terminal:
//
//   == <caption> ==
//   <icon tag><text, each "\r\n" ending a line, wrapped at spaces to the terminal's width>
//   <buttons>: <- one key answers here
//
// Keys typed before the prompt shows are dropped. Enter picks the first button, a button's
// letter in either case that button, Esc, Ctrl-D or end of input Cancel where there is one,
// else OK; other keys and the escape sequences of keys such as the arrows are ignored. The
// chosen button's label then ends the prompt's line. Where the terminal cannot read single
// keys, a line answers in the same way, and a line that names no button asks again. Without a
// terminal, or for text that cannot be shown, it returns 0.
int WINAPI terminal_message_box(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

}  // namespace posix
