// MessageBoxW as a GTK message dialog, the Windows box's counterpart: the caption as the window
// title (and as the name a screen reader announces), the text with each "\r\n" as a line break,
// the icon of MB_ICON*, the buttons of MB_OK, MB_OKCANCEL or MB_YESNOCANCEL with GTK's own
// labels and mnemonics in the Windows order, the first one focused and the default. Escape and
// the window's close button give IDCANCEL where the box has Cancel and IDOK otherwise. Modal,
// centred on the screen, in the taskbar with the program's icon; for a kind of box it does not
// draw, 0. Drawn by the desktop helper (desktop_helper.h), from UTF-8 texts.
#pragma once

#include <string>

#include "platform/posix/dialogs/gtk_library.h"
#include "platform/win32_api.h"

namespace posix {

// `text` and `caption` as both faces take them (UTF-8, each line break a "\n").
int gtk_message_box(const gtk_library& gtk, const std::string& text, const std::string& caption, UINT type);

// Closes the box on screen, if any, as its close button does: its gtk_message_box returns.
void gtk_message_box_dismiss(const gtk_library& gtk);

}  // namespace posix
