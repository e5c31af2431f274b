// The Linux program's entry: its arguments are not read.
#include <csignal>

#include "app/session.h"
#include "platform/posix/run/single_run.h"
#include "platform/posix/run/stop_signals.h"
#include "platform/win32_api.h"

int main() {
    // The diagnostic lines are a by-product: a reader that went away (`| head`) must cost only
    // those lines, never the rest of the cleanup and its summary. A failed write then returns
    // EPIPE, which the line writer ignores as it ignores a full disk.
    std::signal(SIGPIPE, SIG_IGN);
    // Asked to stop, whether by Ctrl-C, a kill or a closed terminal, the run ends at its next
    // safe point with exit code 1 and no summary; a new run takes up what is left.
    posix::install_stop_signals();
    // Two runs at once would work on the same files; the second waits for the first.
    if (!posix::wait_for_other_runs()) return 1;
    use_platform(&native_platform());
    return run_session();
}
