// Every box fits the screen it shows on, whatever its text: a long name without spaces wraps
// anywhere instead of widening the box, and text taller than the screen scrolls inside the box,
// so that its buttons always stay on the screen.
#pragma once

#include "platform/posix/dialogs/gtk_library.h"

namespace posix {

// For a message dialog whose text and buttons are set, before it shows.
void fit_box_to_screen(const gtk_library& gtk, gtk_widget* dialog);

}  // namespace posix
