// Which face the dialogs and the progress of a move show. The desktop face (GTK 3) serves a
// graphical session: WAYLAND_DISPLAY or DISPLAY set, GTK loaded and the display opened. Anything
// else, or GTK failing to load or to open the display, gives the terminal face, quietly.
// TIVALDE_DIALOGS=terminal or TIVALDE_DIALOGS=gtk forces a face (gtk still needs a display).
#pragma once

#include "platform/posix/gtk_library.h"

namespace posix {

// GTK when the desktop face serves, else null (the terminal face). The environment is read at
// each call; GTK is loaded at most once, and never where the terminal face is asked for, so
// that face starts as fast and as small as a program without GTK. A test that pointed the layer
// at a terminal of its own always gets the terminal face.
const gtk_library* desktop_face();

}  // namespace posix
