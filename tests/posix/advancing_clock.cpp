#include "tests/posix/advancing_clock.h"

#include <ctime>

#include "platform/posix/kernel/syscalls.h"

namespace {

long fake_ms = 0;

int advancing_clock(clockid_t, struct timespec* tp) {
    fake_ms += 40;
    tp->tv_sec = fake_ms / 1000;
    tp->tv_nsec = (fake_ms % 1000) * 1000000;
    return 0;
}

}  // namespace

void use_advancing_clock() {
    fake_ms = 0;
    posix::syscalls().clock_gettime = advancing_clock;
}
