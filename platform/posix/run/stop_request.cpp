#include "platform/posix/run/stop_request.h"

#include <csignal>

namespace posix {
namespace {
volatile std::sig_atomic_t stop_asked = 0;
}  // namespace

void request_run_stop() { stop_asked = 1; }
bool run_stop_requested() { return stop_asked != 0; }

}  // namespace posix
