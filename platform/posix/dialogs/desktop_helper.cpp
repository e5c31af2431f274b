#include "platform/posix/dialogs/desktop_helper.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/dialogs/desktop_helper_serve.h"
#include "platform/posix/dialogs/desktop_messages.h"

namespace posix {
namespace {

// How long the helper may take to load GTK and open the display; the same bound for a request
// the helper does not take in (a display that stopped answering after it opened).
constexpr int answer_within_ms = 5000;
constexpr int exit_within_ms = 2000;

struct helper {
    bool tried = false;
    desktop_state state = desktop_state::unavailable;
    pid_t pid = -1;
    pid_t parent = -1;
    int fd = -1;
    long window = 0;  // the progress window shown now, by number; 0 for none
    long windows = 0;
    bool cancelled = false;
};

helper h;

void end_helper(bool kill_it) {
    if (h.fd >= 0) close(h.fd);
    h.fd = -1;
    if (kill_it) kill(h.pid, SIGKILL);
    while (waitpid(h.pid, nullptr, 0) < 0 && errno == EINTR) {}
    h.pid = -1;
}

// The helper went away (its display with it), or stopped answering: from now on the run goes
// on without a display.
void lose(bool kill_it) {
    end_helper(kill_it);
    h.state = desktop_state::lost;
    h.window = 0;
}

// At exit: the helper sees its socket close and leaves, taking its windows off the screen.
void close_helper() {
    if (getpid() != h.parent || h.pid < 0) return;
    if (h.fd >= 0) close(h.fd);
    h.fd = -1;
    for (int waited = 0; waited < exit_within_ms; waited += 10) {
        if (waitpid(h.pid, nullptr, WNOHANG) == h.pid) return;
        usleep(10 * 1000);
    }
    end_helper(true);
}

void note(const desktop_message& m) {
    if (m.kind == message_cancelled && h.window && field_number(m, 0) == h.window) h.cancelled = true;
}

void start() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return;
    // What the program has buffered is written once, by the program, never again by a helper.
    fflush(nullptr);
    h.parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(pair[0]);
        close(pair[1]);
        return;
    }
    if (pid == 0) {
        close(pair[0]);
        serve_desktop(pair[1], h.parent);
    }
    close(pair[1]);
    h.pid = pid;
    h.fd = pair[0];
    desktop_message m;
    if (receive_message(h.fd, answer_within_ms, m) == received::message && m.kind == message_ready) {
        h.state = desktop_state::shown;
        atexit(close_helper);
        return;
    }
    // No GTK, no display, or a display that does not answer: the terminal face.
    end_helper(true);
}

}  // namespace

desktop_state desktop_helper() {
    if (!h.tried) {
        h.tried = true;
        start();
    }
    return h.state;
}

int desktop_message_box(const std::string& text, const std::string& caption, unsigned type) {
    if (h.state != desktop_state::shown) return 0;
    const desktop_message ask{message_box_request, {std::to_string(type), caption, text}};
    switch (send_message(h.fd, ask, answer_within_ms)) {
        case sent::yes: break;
        case sent::too_large: return 0;
        case sent::not_now: lose(true); return 0;
        case sent::peer_gone: lose(false); return 0;
    }
    // The user takes as long as they take; meanwhile the progress window may report Cancel.
    for (desktop_message m;;) {
        if (receive_message(h.fd, -1, m) != received::message) {
            lose(false);
            return 0;
        }
        if (m.kind == message_answer) return static_cast<int>(field_number(m, 0));
        note(m);
    }
}

bool desktop_progress_show(const std::string& title, long done, long total) {
    if (h.state != desktop_state::shown) return false;
    if (!h.window) {
        h.window = ++h.windows;
        h.cancelled = false;
    }
    const desktop_message update{message_progress,
                                 {std::to_string(h.window), std::to_string(done), std::to_string(total), title}};
    if (send_message(h.fd, update, 0) == sent::peer_gone) {
        lose(false);
        return false;
    }
    return true;
}

void desktop_progress_close() {
    if (h.state != desktop_state::shown || !h.window) return;
    h.window = 0;
    h.cancelled = false;
    switch (send_message(h.fd, {message_progress_close, {}}, answer_within_ms)) {
        case sent::yes:
        case sent::too_large: return;
        case sent::not_now: lose(true); return;
        case sent::peer_gone: lose(false); return;
    }
}

bool desktop_progress_cancelled() {
    if (h.state != desktop_state::shown || !h.window) return false;
    for (desktop_message m;;) {
        const received r = receive_message(h.fd, 0, m);
        if (r == received::nothing_yet) break;
        if (r == received::peer_gone) {
            lose(false);
            return false;
        }
        note(m);
    }
    return h.cancelled;
}

}  // namespace posix
