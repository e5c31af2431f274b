#include "tests/lost/child_report.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

namespace lost {

void write_all_to(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

child_report read_child_report(pid_t child, int fd, int seconds, int side, const std::function<void()>& on_side) {
    child_report r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {side, POLLIN, 0}};
        ::poll(fds, side >= 0 ? 2 : 1, 200);
        if (side >= 0 && (fds[1].revents & POLLIN) && on_side) on_side();
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buf[65536];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            r.bytes.append(buf, static_cast<std::size_t>(n));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            r.hung = true;
            break;
        }
    }
    return r;
}

}  // namespace lost
