#include "platform/posix/run/stop_request.h"

#include <csignal>

namespace posix {
namespace {
volatile std::sig_atomic_t by_signal = 0;
volatile std::sig_atomic_t in_window = 0;
}  // namespace

void request_run_stop() { by_signal = 1; }
void request_run_stop_in_window() { in_window = 1; }
bool run_stop_requested() { return by_signal != 0 || in_window != 0; }
bool run_stop_by_signal() { return by_signal != 0; }
bool run_stop_asked_in_window() { return in_window != 0; }

void forget_run_stop_for_tests() {
    by_signal = 0;
    in_window = 0;
}

}  // namespace posix
