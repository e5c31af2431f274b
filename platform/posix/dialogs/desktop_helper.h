// The desktop face runs in a helper process of the program's own, forked before any GTK call
// and spoken to over a socket pair. GTK ends the process whose display goes away, and an X
// server that accepts the connection and never answers blocks the call that opens it; either
// way only the helper is lost, and the run goes on without the display. The helper runs GTK's
// main loop, so its windows draw and answer while the program works, and a heartbeat from that
// loop, each beat a round trip to the display, says that it still does: a helper that stops
// answering (stopped, or held by a display that froze) counts as gone after a few seconds, as a
// dead one does.
#pragma once

#include <string>

namespace posix {

enum class desktop_state {
    unavailable,  // GTK did not load, or the display did not open or answer: the terminal face
    serving,      // the helper serves
    lost,         // it served, and went away with its display
};

// Starts the helper at the first call, waiting a few seconds at most for it to open the display;
// the outcome holds for the rest of the process, but for a helper that is lost later.
desktop_state desktop_helper();

// A message box in the helper: its IDOK..IDNO result, or 0 for a box it cannot draw. A box that
// cannot be shown any more (the helper lost before or meanwhile) answers as its close button
// does, Cancel where it has one and OK otherwise, and so does a box on screen when a signal asks
// the run to stop: the helper takes it off the screen.
int desktop_message_box(const std::string& text, const std::string& caption, unsigned type);

// The progress window of a move: shown or updated without waiting (an update the helper cannot
// take now is dropped), and closed. False when the helper does not serve.
bool desktop_progress_show(const std::string& title, long done, long total);
void desktop_progress_close();

// Whether Cancel (or Escape, or the close button) of the progress window shown now has been
// pressed. Such a press also asks the whole run to stop (stop_request.h).
bool desktop_progress_cancelled();

}  // namespace posix
