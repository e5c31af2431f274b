// The progress of a long move in the desktop face, as the Windows shell shows its progress
// window: a small GTK window titled with the move's progress title, a bar, "1,234 of 20,000
// files" and Cancel. Cancel, Escape and the window's close button report the window's number
// once; the move then stops between two files and closes the window. Drawn by the desktop helper
// (desktop_helper.h), which keeps it answering while the move runs.
#pragma once

#include <string>

#include "platform/posix/dialogs/gtk_library.h"

namespace posix {

// Shows the window numbered `window`, or updates it where it shows.
void progress_window_show(const gtk_library& gtk, long window, const std::string& title, long done, long total,
                          void (*cancelled)(long window));

// Takes the window numbered `window` off the screen, if it is shown.
void progress_window_close(const gtk_library& gtk, long window);

}  // namespace posix
