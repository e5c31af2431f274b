#include "platform/posix/run/single_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/folders/xdg_folders.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/run/stop_request.h"

namespace posix {
namespace {

// How often a waiting run tries the lock again. A blocking flock cannot be told to also wake
// for a signal that came just before it started, so the wait is a try now and then, with the
// stop signals let through only while it sleeps: one that comes at any other moment is held
// until then and ends the sleep at once.
constexpr long retry_every_ms = 100;

enum class lock_try { taken, held_elsewhere, no_locks };

lock_try try_lock(int fd) {
    if (sys_flock(fd, LOCK_EX | LOCK_NB) == 0) return lock_try::taken;
    return errno == EWOULDBLOCK ? lock_try::held_elsewhere : lock_try::no_locks;
}

// False when the run was asked to stop before the lock came.
bool wait_for_lock(int fd) {
    sigset_t stops, before;
    sigemptyset(&stops);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, sig);
    sigprocmask(SIG_BLOCK, &stops, &before);
    bool locked = true;
    for (;;) {
        if (run_stop_requested()) {
            locked = false;
            break;
        }
        if (try_lock(fd) != lock_try::held_elsewhere) break;
        const struct timespec pause {0, retry_every_ms * 1000 * 1000};
        ppoll(nullptr, 0, &pause, &before);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return locked;
}

}  // namespace

bool wait_for_other_runs() {
    const std::optional<std::string> home = absolute_env("HOME");
    if (!home) return true;
    // Kept open until the process ends; not handed to any program it starts.
    const int fd = sys_open(home->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    if (try_lock(fd) != lock_try::held_elsewhere) return true;  // taken, or no locks here (some network file systems)
    constexpr std::string_view waiting =
        "Another run of the cleanup tool is in progress; waiting for it to end.\n";
    // A stop that comes while this line is written (a full pipe, say) cuts it short; the wait
    // below then ends at once.
    [[maybe_unused]] const ssize_t n = sys_write(2, waiting.data(), waiting.size());
    return wait_for_lock(fd);
}

}  // namespace posix
