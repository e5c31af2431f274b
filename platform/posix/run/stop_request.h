// A request to stop the run, read between two steps of the plan and between two entries of a
// move, so that nothing in flight is cut in half. It comes from a signal handler (SIGINT,
// SIGTERM, SIGHUP), or from the user's Cancel in the progress window of a move. Every function
// here is async-signal-safe.
#pragma once

namespace posix {

void request_run_stop();            // a caught signal
void request_run_stop_in_window();  // Cancel, Escape or the close button of the progress window
bool run_stop_requested();          // either
bool run_stop_by_signal();
bool run_stop_asked_in_window();

// A test that stops a move in the window and then runs more in the same process.
void forget_run_stop_for_tests();

}  // namespace posix
