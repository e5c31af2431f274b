#include "platform/posix/run/single_run.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/run/stop_request.h"
#include "platform/posix/folders/xdg_folders.h"

namespace posix {

bool wait_for_other_runs() {
    const std::optional<std::string> home = absolute_env("HOME");
    if (!home) return true;
    // Kept open until the process ends; not handed to any program it starts.
    const int fd = ::open(home->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK) return true;  // no locks here (some network file systems)
    constexpr std::string_view waiting =
        "Another run of the cleanup tool is in progress; waiting for it to end.\n";
    [[maybe_unused]] const ssize_t n = ::write(2, waiting.data(), waiting.size());
    for (;;) {
        if (::flock(fd, LOCK_EX) == 0) return true;
        if (errno != EINTR) return true;
        if (run_stop_requested()) return false;
    }
}

}  // namespace posix
