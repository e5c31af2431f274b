// MessageBoxW on Linux, in the face dialog_face.h picks: a GTK message dialog, or the text
// dialog on the controlling terminal. Both take the same types and give the same results.
#pragma once

#include "platform/win32_api.h"

namespace posix {

int WINAPI message_box(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

}  // namespace posix
