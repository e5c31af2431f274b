#include "platform/posix/dialogs/desktop_messages.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cstdlib>

namespace posix {
namespace {

constexpr std::size_t largest_message = 64 * 1024;

long ms_now() {
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Whether the socket is ready for `events` within wait_ms; a signal does not end the wait.
bool ready(int fd, short events, int wait_ms) {
    const long deadline = ms_now() + wait_ms;
    for (;;) {
        struct pollfd p {fd, events, 0};
        int timeout = -1;
        if (wait_ms >= 0) {
            const long left = deadline - ms_now();
            timeout = left > 0 ? static_cast<int>(left) : 0;
        }
        const int n = poll(&p, 1, timeout);
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return true;  // let the call itself report the fault
    }
}

}  // namespace

sent send_message(int fd, const desktop_message& m, int wait_ms) {
    std::string bytes(1, m.kind);
    for (std::size_t i = 0; i < m.fields.size(); ++i) {
        if (i > 0) bytes.push_back('\0');
        bytes += m.fields[i];
    }
    if (bytes.size() > largest_message) return sent::too_large;
    if (wait_ms != 0 && !ready(fd, POLLOUT, wait_ms)) return sent::not_now;
    for (;;) {
        if (send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return sent::yes;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return sent::not_now;
        if (errno == EMSGSIZE) return sent::too_large;
        return sent::peer_gone;
    }
}

received receive_message(int fd, int wait_ms, desktop_message& out) {
    if (wait_ms != 0 && !ready(fd, POLLIN, wait_ms)) return received::nothing_yet;
    std::string buffer(largest_message, '\0');
    ssize_t n;
    do n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return received::nothing_yet;
    if (n <= 0) return received::peer_gone;
    buffer.resize(static_cast<std::size_t>(n));
    out.kind = buffer[0];
    out.fields.clear();
    std::size_t at = 1;
    while (at <= buffer.size() && buffer.size() > 1) {
        const std::size_t end = buffer.find('\0', at);
        out.fields.push_back(buffer.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return received::message;
}

long field_number(const desktop_message& m, std::size_t i) {
    return i < m.fields.size() ? std::strtol(m.fields[i].c_str(), nullptr, 10) : 0;
}

}  // namespace posix
