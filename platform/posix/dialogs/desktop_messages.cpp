#include "platform/posix/dialogs/desktop_messages.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cstdlib>
#include <optional>
#include <type_traits>
#include <vector>

namespace posix {
namespace {

constexpr std::size_t largest_message = 64 * 1024;

// On the wire: the kind letter, then the fields in the order below, NUL between two fields.
using fields = std::vector<std::string>;

std::string number(long n) { return std::to_string(n); }

std::optional<long> parse_number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return n;
}

std::pair<char, fields> to_wire(const desktop_message& message) {
    return std::visit(
        [](const auto& m) -> std::pair<char, fields> {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, box_request>)
                return {'b', {number(m.box), number(static_cast<long>(m.type)), m.caption, m.text}};
            else if constexpr (std::is_same_v<T, box_dismiss>)
                return {'d', {number(m.box)}};
            else if constexpr (std::is_same_v<T, progress_update>)
                return {'p', {number(m.window), number(m.done), number(m.total), m.title}};
            else if constexpr (std::is_same_v<T, progress_close>)
                return {'c', {number(m.window)}};
            else if constexpr (std::is_same_v<T, helper_ready>)
                return {'r', {}};
            else if constexpr (std::is_same_v<T, helper_no_display>)
                return {'n', {}};
            else if constexpr (std::is_same_v<T, helper_alive>)
                return {'h', {}};
            else if constexpr (std::is_same_v<T, box_answer>)
                return {'a', {number(m.box), number(m.result)}};
            else
                return {'x', {number(m.window)}};
        },
        message);
}

std::optional<desktop_message> from_wire(char kind, const fields& f) {
    std::vector<std::optional<long>> n;
    for (const std::string& s : f) n.push_back(parse_number(s));
    const auto numbers = [&](std::size_t count, std::size_t size) {
        if (f.size() != size) return false;
        for (std::size_t i = 0; i < count; ++i)
            if (!n[i]) return false;
        return true;
    };
    switch (kind) {
        case 'b':
            if (!numbers(2, 4)) return std::nullopt;
            return box_request{*n[0], static_cast<unsigned>(*n[1]), f[2], f[3]};
        case 'd':
            if (!numbers(1, 1)) return std::nullopt;
            return box_dismiss{*n[0]};
        case 'p':
            if (!numbers(3, 4)) return std::nullopt;
            return progress_update{*n[0], *n[1], *n[2], f[3]};
        case 'c':
            if (!numbers(1, 1)) return std::nullopt;
            return progress_close{*n[0]};
        case 'r':
            if (!f.empty()) return std::nullopt;
            return helper_ready{};
        case 'n':
            if (!f.empty()) return std::nullopt;
            return helper_no_display{};
        case 'h':
            if (!f.empty()) return std::nullopt;
            return helper_alive{};
        case 'a':
            if (!numbers(2, 2)) return std::nullopt;
            return box_answer{*n[0], static_cast<int>(*n[1])};
        case 'x':
            if (!numbers(1, 1)) return std::nullopt;
            return progress_cancelled{*n[0]};
        default: return std::nullopt;
    }
}

long ms_now() {
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

enum class readiness { ready, timed_out, interrupted };

// Whether the socket is ready for `events` within wait_ms. A signal ends the wait, so that the
// caller can see whether it asked the run to stop.
readiness ready(int fd, short events, int wait_ms) {
    struct pollfd p {fd, events, 0};
    const int n = poll(&p, 1, wait_ms);
    if (n > 0) return readiness::ready;
    if (n == 0) return readiness::timed_out;
    if (errno == EINTR) return readiness::interrupted;
    return readiness::ready;  // let the call itself report the fault
}

}  // namespace

sent send_message(int fd, const desktop_message& m, int wait_ms) {
    const auto [kind, f] = to_wire(m);
    std::string bytes(1, kind);
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (i > 0) bytes.push_back('\0');
        bytes += f[i];
    }
    if (bytes.size() > largest_message) return sent::too_large;
    // A bounded wait goes on after a signal for what is left of it; the helper's side of a
    // message is short, and a stop request is looked at once the message is out.
    const long deadline = ms_now() + wait_ms;
    for (;;) {
        if (send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return sent::yes;
        if (errno == EINTR) continue;
        if (errno == EMSGSIZE) return sent::too_large;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return sent::peer_gone;
        if (wait_ms == 0) return sent::not_now;
        int left = -1;
        if (wait_ms > 0) {
            const long rest = deadline - ms_now();
            if (rest <= 0) return sent::not_now;
            left = static_cast<int>(rest);
        }
        if (ready(fd, POLLOUT, left) == readiness::timed_out) return sent::not_now;
    }
}

received receive_message(int fd, int wait_ms, desktop_message& out) {
    if (wait_ms != 0) {
        switch (ready(fd, POLLIN, wait_ms)) {
            case readiness::ready: break;
            case readiness::timed_out: return received::nothing_yet;
            case readiness::interrupted: return received::interrupted;
        }
    }
    std::string buffer(largest_message, '\0');
    ssize_t n;
    do n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return received::nothing_yet;
    if (n <= 0) return received::peer_gone;
    buffer.resize(static_cast<std::size_t>(n));
    fields f;
    for (std::size_t at = 1; at <= buffer.size() && buffer.size() > 1;) {
        const std::size_t end = buffer.find('\0', at);
        f.push_back(buffer.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    const std::optional<desktop_message> m = from_wire(buffer[0], f);
    if (!m) return received::garbled;
    out = *m;
    return received::message;
}

}  // namespace posix
