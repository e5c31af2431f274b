// Ctrl-C (SIGINT), a plain kill (SIGTERM) and a terminal that went away (SIGHUP) ask the run to
// stop instead of ending the process on the spot: the step or move in flight finishes or goes
// back first. A signal that was ignored when the program started (as under nohup) stays
// ignored.
#pragma once

namespace posix {

void install_stop_signals();

}  // namespace posix
