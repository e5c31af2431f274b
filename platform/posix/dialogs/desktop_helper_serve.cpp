#include "platform/posix/dialogs/desktop_helper_serve.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/posix/dialogs/desktop_messages.h"
#include "platform/posix/dialogs/gtk_library.h"
#include "platform/posix/dialogs/message_box_gtk.h"
#include "platform/posix/dialogs/progress_window_gtk.h"

namespace posix {
namespace {

struct serving {
    const gtk_library* gtk = nullptr;
    int fd = -1;
};

serving s;

void tell(const desktop_message& m) {
    // The program reads at its next step; should it have gone, the socket's end says so.
    send_message(s.fd, m, -1);
}

void cancel_pressed(long window) { tell({message_cancelled, {std::to_string(window)}}); }

int on_request(int, int, void*) {
    desktop_message m;
    const received r = receive_message(s.fd, 0, m);
    if (r == received::nothing_yet) return 1;
    if (r == received::peer_gone) {
        s.gtk->main_quit();
        return 0;
    }
    switch (m.kind) {
        case message_box_request: {
            const int answer = m.fields.size() == 3
                                   ? gtk_message_box(*s.gtk, m.fields[2], m.fields[1],
                                                     static_cast<unsigned>(field_number(m, 0)))
                                   : 0;
            tell({message_answer, {std::to_string(answer)}});
            break;
        }
        case message_progress:
            if (m.fields.size() == 4)
                progress_window_show(*s.gtk, field_number(m, 0), m.fields[3], field_number(m, 1),
                                     field_number(m, 2), cancel_pressed);
            break;
        case message_progress_close: progress_window_close(*s.gtk); break;
        default: break;
    }
    return 1;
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
        tell({message_no_display, {}});
        _exit(0);
    }
    tell({message_ready, {}});
    s.gtk->unix_fd_add(fd, g_io_in | g_io_hup | g_io_err, on_request, nullptr);
    s.gtk->main();
    _exit(0);
}

}  // namespace posix
