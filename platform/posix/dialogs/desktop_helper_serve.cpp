#include "platform/posix/dialogs/desktop_helper_serve.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <deque>

#include "platform/posix/dialogs/desktop_messages.h"
#include "platform/posix/dialogs/gtk_library.h"
#include "platform/posix/dialogs/message_box_gtk.h"
#include "platform/posix/dialogs/progress_window_gtk.h"

namespace posix {
namespace {

constexpr unsigned beat_every_ms = 250;

struct serving {
    const gtk_library* gtk = nullptr;
    int fd = -1;
    long box_on_screen = 0;                 // the box that runs now, by number; 0 for none
    unsigned box_watch = 0;                 // the socket's watch while it runs
    std::deque<desktop_message> after_box;  // what came meanwhile, for when it has closed
    bool program_gone = false;
};

serving s;

void tell(const desktop_message& m) {
    // The program reads at its next step; should it have gone, the socket's end says so.
    send_message(s.fd, m, -1);
}

void cancel_pressed(long window) { tell(progress_cancelled{window}); }

// The heartbeat: a round trip to the display first, so that a display that stopped answering
// holds the beat too. One the program has no room for now is dropped; it only has to come.
int beat(void*) {
    if (void* display = s.gtk->display_get_default()) s.gtk->display_sync(display);
    send_message(s.fd, helper_alive{}, 0);
    return 1;
}

// While a box runs, its own main loop serves the socket here: the box may be asked to close,
// and the program may go away; anything else waits for the box to close.
int on_message_during_box(int, int, void*) {
    desktop_message m;
    const received r = receive_message(s.fd, 0, m);
    if (r == received::peer_gone) {
        s.program_gone = true;
        s.box_watch = 0;
        gtk_message_box_dismiss(*s.gtk);
        return 0;
    }
    if (r != received::message) return 1;
    if (const box_dismiss* d = std::get_if<box_dismiss>(&m)) {
        if (d->box == s.box_on_screen) gtk_message_box_dismiss(*s.gtk);
        return 1;
    }
    s.after_box.push_back(m);
    return 1;
}

int show_box(const box_request& r) {
    s.box_on_screen = r.box;
    s.box_watch = s.gtk->unix_fd_add(s.fd, g_io_in | g_io_hup | g_io_err, on_message_during_box, nullptr);
    const int answer = gtk_message_box(*s.gtk, r.text, r.caption, r.type);
    if (s.box_watch) s.gtk->source_remove(s.box_watch);
    s.box_watch = 0;
    s.box_on_screen = 0;
    return answer;
}

void serve(const desktop_message& m) {
    if (const box_request* r = std::get_if<box_request>(&m)) {
        const int answer = show_box(*r);
        tell(box_answer{r->box, answer});
    } else if (const progress_update* p = std::get_if<progress_update>(&m)) {
        progress_window_show(*s.gtk, p->window, p->title, p->done, p->total, cancel_pressed);
    } else if (const progress_close* c = std::get_if<progress_close>(&m)) {
        progress_window_close(*s.gtk, c->window);
    }
    // A dismissal of a box that already closed has nothing left to do.
}

int on_request(int, int, void*) {
    desktop_message m;
    const received r = receive_message(s.fd, 0, m);
    if (r == received::peer_gone) {
        s.gtk->main_quit();
        return 0;
    }
    if (r != received::message) return 1;
    serve(m);
    while (!s.after_box.empty() && !s.program_gone) {
        const desktop_message next = s.after_box.front();
        s.after_box.pop_front();
        serve(next);
    }
    if (!s.program_gone) return 1;
    s.gtk->main_quit();
    return 0;
}

}  // namespace

void serve_desktop(int fd, pid_t program) {
    // The program decides what a signal means for the run; the helper leaves when the program
    // closes the socket, or dies with it.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != program) _exit(0);
    // Nothing the program holds open (folders of a move, a lock) stays open in the helper.
    close_range(3, static_cast<unsigned>(fd) - 1, 0);
    close_range(static_cast<unsigned>(fd) + 1, ~0U, 0);

    s.fd = fd;
    s.gtk = gtk_on_display();
    if (!s.gtk) {
        tell(helper_no_display{});
        _exit(0);
    }
    tell(helper_ready{});
    s.gtk->unix_fd_add(fd, g_io_in | g_io_hup | g_io_err, on_request, nullptr);
    s.gtk->timeout_add(beat_every_ms, beat, nullptr);
    s.gtk->main();
    _exit(0);
}

}  // namespace posix
