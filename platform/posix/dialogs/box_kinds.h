// What MessageBoxW's type asks for, as both faces of the dialog draw it: the buttons in their
// order, the default one (the first unless MB_DEFBUTTON2 or MB_DEFBUTTON3 names another), what
// Escape or closing the window gives, and the icon.
#pragma once

#include <optional>

#include "platform/win32_api.h"

namespace posix {

struct box_button {
    int id;                 // IDOK, IDCANCEL, IDYES, IDNO
    char letter;            // the terminal's answer letter
    const char* label;      // the terminal's echo of the answer
    const char* gtk_label;  // GTK's own label, with its mnemonic
};

struct box_buttons {
    const char* prompt;  // the terminal's button line
    box_button buttons[3];
    int count;
    int on_escape;  // Cancel where the box has one, else OK
    int default_at = 0;  // the button Enter picks, by its place in the row
};

// Nothing for a kind of box neither face draws.
std::optional<box_buttons> buttons_for(UINT type);

const box_button& default_button(const box_buttons& row);

enum class box_icon { none, information, warning, error };

box_icon icon_for(UINT type);

}  // namespace posix
