#include "platform/posix/run/stop_signals.h"

#include <signal.h>

#include <initializer_list>

#include "platform/posix/run/stop_request.h"

namespace posix {
namespace {

void ask_to_stop(int) { request_run_stop(); }

}  // namespace

void install_stop_signals() {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = ask_to_stop;
        // No SA_RESTART: a blocking read of the terminal returns, so that a question waiting
        // for its answer does not hold the run. The handler stays for a second signal too.
        action.sa_flags = 0;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

}  // namespace posix
