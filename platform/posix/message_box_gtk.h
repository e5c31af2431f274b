// MessageBoxW as a GTK message dialog, the Windows box's counterpart: the caption as the window
// title (and as the name a screen reader announces), the text with each "\r\n" as a line break,
// the icon of MB_ICON*, the buttons of MB_OK, MB_OKCANCEL or MB_YESNOCANCEL with GTK's own
// labels and mnemonics in the Windows order, the first one focused and the default. Escape and
// the window's close button give IDCANCEL where the box has Cancel and IDOK otherwise. Modal,
// centred on the screen; for a kind of box it does not draw, or text that cannot be shown, 0.
#pragma once

#include "platform/posix/gtk_library.h"
#include "platform/win32_api.h"

namespace posix {

int gtk_message_box(const gtk_library& gtk, LPCWSTR text, LPCWSTR caption, UINT type);

}  // namespace posix
