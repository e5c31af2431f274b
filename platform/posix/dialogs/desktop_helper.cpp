#include "platform/posix/dialogs/desktop_helper.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <optional>

#include "platform/posix/dialogs/box_kinds.h"
#include "platform/posix/dialogs/desktop_helper_serve.h"
#include "platform/posix/dialogs/desktop_messages.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/run/stop_request.h"

namespace posix {
namespace {

// How long the helper may take to load GTK and open the display; the same bound for a request
// the helper does not take in.
constexpr int answer_within_ms = 5000;
constexpr int exit_within_ms = 2000;
// The helper beats a few times a second (desktop_helper_serve.cpp); silent this long while the
// program waits on it, it is stopped, or held by a display that no longer answers.
constexpr long silent_for_ms = 4000;

struct helper {
    bool tried = false;
    desktop_state state = desktop_state::unavailable;
    pid_t pid = -1;
    pid_t parent = -1;
    int fd = -1;
    long boxes_asked = 0;     // the number of the newest box
    long windows_opened = 0;  // the number of the newest progress window
    long window_on_screen = 0;  // the progress window shown now; 0 for none
    bool cancelled = false;     // its Cancel was pressed
};

helper h;

// The clock of the waits on the helper: the real one, whatever clock a test gives the layer.
long ms_now() {
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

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
    h.window_on_screen = 0;
}

void lose_for(sent s) {
    if (s == sent::not_now) lose(true);
    if (s == sent::peer_gone) lose(false);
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

// What the helper says unasked: Cancel in a progress window. Cancel in the window on screen
// stops its move at once; Cancel in any window of this run asks the run to stop, since that is
// what the user asked for, even where its move ended meanwhile.
void note(const desktop_message& m) {
    const progress_cancelled* c = std::get_if<progress_cancelled>(&m);
    if (!c || c->window < 1 || c->window > h.windows_opened) return;
    if (c->window == h.window_on_screen) h.cancelled = true;
    request_run_stop_in_window();
}

// The first message within wait_ms; signals and stray datagrams do not end the wait.
received receive_within(int fd, int wait_ms, desktop_message& m) {
    const long deadline = ms_now() + wait_ms;
    for (;;) {
        const long left = deadline - ms_now();
        if (left <= 0) return received::nothing_yet;
        const received r = receive_message(fd, static_cast<int>(left), m);
        if (r != received::interrupted && r != received::garbled) return r;
    }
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
        // The program's standard output carries its diagnostic lines only; what GTK prints in
        // the helper, down to the last words of an abort, goes with the other messages.
        if (sys_dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            const int nowhere = sys_open("/dev/null", O_WRONLY);
            if (nowhere >= 0) sys_dup2(nowhere, STDOUT_FILENO);
        }
        serve_desktop(pair[1], h.parent);
    }
    close(pair[1]);
    h.pid = pid;
    h.fd = pair[0];
    desktop_message m;
    if (receive_within(h.fd, answer_within_ms, m) == received::message && std::holds_alternative<helper_ready>(m)) {
        h.state = desktop_state::serving;
        atexit(close_helper);
        return;
    }
    // No GTK, no display, or a display that does not answer: the terminal face.
    end_helper(true);
}

// What a box answers that the user cannot answer: what its close button gives.
int as_closed(unsigned type) {
    const std::optional<box_buttons> row = buttons_for(type);
    return row ? row->on_escape : 0;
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
    if (h.state != desktop_state::serving || run_stop_by_signal()) return as_closed(type);
    const long box = ++h.boxes_asked;
    switch (const sent s = send_message(h.fd, box_request{box, type, caption, text}, answer_within_ms)) {
        case sent::yes: break;
        case sent::too_large: return 0;
        case sent::not_now:
        case sent::peer_gone: lose_for(s); return as_closed(type);
    }
    // The user takes as long as they take, while the helper's heartbeat comes; meanwhile the
    // progress window may report Cancel.
    long heard_at = ms_now();
    for (;;) {
        if (run_stop_by_signal()) {
            send_message(h.fd, box_dismiss{box}, 0);  // should it not arrive, the exit closes the box
            return as_closed(type);
        }
        const long left = silent_for_ms - (ms_now() - heard_at);
        if (left <= 0) {
            lose(true);
            return as_closed(type);
        }
        desktop_message m;
        switch (receive_message(h.fd, static_cast<int>(left), m)) {
            case received::message:
                heard_at = ms_now();
                if (const box_answer* a = std::get_if<box_answer>(&m); a && a->box == box) return a->result;
                note(m);
                break;
            case received::garbled: heard_at = ms_now(); break;
            case received::nothing_yet:
            case received::interrupted: break;
            case received::peer_gone: lose(false); return as_closed(type);
        }
    }
}

bool desktop_progress_show(const std::string& title, long done, long total) {
    if (h.state != desktop_state::serving) return false;
    if (!h.window_on_screen) {
        h.window_on_screen = ++h.windows_opened;
        h.cancelled = false;
    }
    if (send_message(h.fd, progress_update{h.window_on_screen, done, total, title}, 0) == sent::peer_gone) {
        lose(false);
        return false;
    }
    return true;
}

void desktop_progress_close() {
    if (h.state != desktop_state::serving || !h.window_on_screen) return;
    const long window = h.window_on_screen;
    h.window_on_screen = 0;
    h.cancelled = false;
    lose_for(send_message(h.fd, progress_close{window}, answer_within_ms));
}

bool desktop_progress_cancelled() {
    if (h.state != desktop_state::serving || !h.window_on_screen) return false;
    for (desktop_message m;;) {
        const received r = receive_message(h.fd, 0, m);
        if (r == received::nothing_yet) break;
        if (r == received::peer_gone) {
            lose(false);
            return false;
        }
        if (r == received::message) note(m);
    }
    return h.cancelled;
}

}  // namespace posix
