// The progress line of a long move, as the Windows shell shows its progress window: after about
// half a second, one line on the terminal ("Moving contents: 1,234 of 20,000 files"), redrawn at
// most ten times a second and cleared at the end. The clock is read every few entries only, and
// the terminal is opened only when there is something to draw.
#pragma once

#include <time.h>

#include <string>

namespace posix {

struct move_progress {
    std::string title;
    long total = 0;
    long done = 0;
    unsigned since_check = 0;
    struct timespec start {};
    struct timespec last_draw {};
    bool drawn = false;
    int tty = -1;
    bool in_window = false;  // drawn in the desktop face's progress window
    // Set when the user cancels the move in its progress window, which is asked at the same
    // pace as the clock; the move stops before its next entry.
    bool cancel_requested = false;
};

// How long an entry takes: a rename is quick, so the clock is read only every few of them; a
// copy across file systems may take long, so the clock is read after each.
enum class progress_pace { renaming, copying };

void progress_start(move_progress& p, const char16_t* title, long total);
void progress_step(move_progress& p, progress_pace pace);
void progress_finish(move_progress& p);

}  // namespace posix
