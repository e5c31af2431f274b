// A request to stop the run, made from a signal handler (SIGINT, SIGTERM, SIGHUP) and read
// between two steps of the plan and between two entries of a move, so that nothing in flight
// is cut in half. Both functions are async-signal-safe.
#pragma once

namespace posix {

void request_run_stop();
bool run_stop_requested();

}  // namespace posix
