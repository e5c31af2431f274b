// The progress of a long move in the desktop face, as the Windows shell shows its progress
// window: a small GTK window titled with the move's progress title, a bar, and "1,234 of 20,000
// files". The move itself calls in at most ten times a second; each call also runs what GTK has
// queued, so the window draws without a thread or a main loop of its own.
#pragma once

#include <string>

namespace posix {

// Shows or updates the window; false when the desktop face does not serve (the terminal line
// is drawn instead).
bool progress_window_show(const std::string& title, long done, long total);

// Takes the window off the screen, if one is shown.
void progress_window_close();

}  // namespace posix
