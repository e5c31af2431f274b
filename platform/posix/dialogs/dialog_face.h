// Which face the dialogs and the progress of a move show. The desktop face (GTK 3, drawn by the
// desktop helper) serves a graphical session: WAYLAND_DISPLAY or DISPLAY set, GTK loaded and
// the display opened and answering within a few seconds. Anything else gives the terminal face,
// quietly. TIVALDE_DIALOGS=terminal or TIVALDE_DIALOGS=gtk forces a face (gtk still needs a
// display). Once the display that served goes away, the desktop face is lost: no box shows.
#pragma once

namespace posix {

enum class face { terminal, desktop, desktop_lost };

// The environment is read at each call; the helper is started at most once, and never where
// the terminal face is asked for, so that face starts as fast and as small as a program without
// GTK. A test that pointed the layer at a terminal of its own always gets the terminal face.
face dialog_face();

}  // namespace posix
