#include "tests/posix/concurrent_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/dialogs/terminal.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"

namespace {

using posix::sys;

run_options child_options;
int child_held = -1, child_go = -1;
long child_calls = 0;
bool child_was_held = false;

bool at_hold_point(sys which) {
    switch (child_options.at) {
        case hold_point::sync: return which == sys::syncfs;
        case hold_point::copy: return which == sys::copy_file_range || which == sys::sendfile || which == sys::read;
        case hold_point::removal: return which == sys::unlinkat;
        case hold_point::end: return false;
    }
    return false;
}

int hold_or_kill(sys which, long) {
    if (which == sys::clock_gettime) return 0;
    ++child_calls;
    // finish tells a kill from a normal end by this exit status, so 137 must match there.
    if (child_options.abort_at && child_calls == child_options.abort_at) ::_exit(137);
    if (child_was_held || !at_hold_point(which)) return 0;
    // Set before the wait, so later calls of the same kind pass and a run is held once at most.
    child_was_held = true;
    if (child_options.killed) ::_exit(137);  // no clean-up of any kind, as after SIGKILL
    char c = 'h';
    if (::write(child_held, &c, 1) == 1) {
        [[maybe_unused]] const ssize_t n = ::read(child_go, &c, 1);
    }
    return 0;
}

}  // namespace

concurrent_run start_run(const move_paths& paths, const run_options& options) {
    concurrent_run r;
    int held[2], go[2];
    if (::pipe2(held, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) return r;
    r.pid = ::fork();
    if (r.pid == 0) {
        ::close(held[0]);
        ::close(go[1]);
        child_options = options;
        child_held = held[1];
        child_go = go[0];
        posix::reset_syscall_faults();
        posix::reset_syscall_counts();
        posix::set_terminal_path_for_tests(paths.no_terminal.c_str());
        if (options.across) posix::fail_syscall(sys::renameat2, 1, EXDEV);
        if (options.no_tmpfile) posix::fail_syscall(sys::open_tmpfile, 1, EOPNOTSUPP, true);
        posix::set_syscall_gate(hold_or_kill);
        const shell_result moved = shell_move(wide_path(paths.from_folder) + u"\\*.*", wide_path(paths.to_folder), options.flags);
        const long result[2] = {moved.code, child_calls};
        char tag = 'r';
        [[maybe_unused]] ssize_t n = ::write(held[1], &tag, 1);
        n = ::write(held[1], result, sizeof result);
        ::_exit(0);
    }
    ::close(held[1]);
    ::close(go[0]);
    r.held = held[0];
    r.go = go[1];
    return r;
}

namespace {

// Far longer than any of these runs takes: a run that has not spoken by then is stuck.
constexpr int deadline_ms = 60000;

// Whether the run's pipe has something to read (or was closed) before the deadline; a run
// that stays silent past it is killed, so that no test waits for ever.
bool spoke_in_time(concurrent_run& r) {
    pollfd p{r.held, POLLIN, 0};
    int n;
    do n = ::poll(&p, 1, deadline_ms);
    while (n < 0 && errno == EINTR);
    if (n > 0) return true;
    ::kill(r.pid, SIGKILL);
    return false;
}

// The caller has already read the 'r' tag; a short read leaves result at -1.
void read_result(concurrent_run& r) {
    long result[2] = {-1, 0};
    if (::read(r.held, result, sizeof result) == static_cast<ssize_t>(sizeof result)) {
        r.result = static_cast<int>(result[0]);
        r.calls = result[1];
    }
}

}  // namespace

bool wait_until_held(concurrent_run& r) {
    char c = 0;
    if (r.held < 0 || !spoke_in_time(r) || ::read(r.held, &c, 1) != 1) return false;
    if (c == 'h') return true;
    read_result(r);  // it ended first
    ::close(r.held);
    r.held = -1;
    return false;
}

void let_go(concurrent_run& r) {
    char c = 'g';
    if (r.go >= 0) [[maybe_unused]] const ssize_t n = ::write(r.go, &c, 1);
}

void finish(concurrent_run& r) {
    if (r.pid <= 0) return;
    if (r.held >= 0) {
        char c = 0;
        if (spoke_in_time(r) && ::read(r.held, &c, 1) == 1 && c == 'r') read_result(r);
        ::close(r.held);
        r.held = -1;
    }
    if (r.go >= 0) ::close(r.go);
    r.go = -1;
    int status = 0;
    ::waitpid(r.pid, &status, 0);
    r.killed = WIFEXITED(status) && WEXITSTATUS(status) == 137;
    r.pid = -1;
}
