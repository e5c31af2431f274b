#include "platform/posix/dialogs/terminal_mode.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace posix {
namespace {

bool key_mode_refused = false;

// What the signal handlers need while a dialog reads keys; set before they are installed.
int mode_fd = -1;
struct termios saved_mode;
struct termios key_mode;
const char* shown_box = nullptr;
std::size_t shown_box_size = 0;
// Set while the terminal is meant to be in single-key mode: a program continued after that has
// ended must not take the terminal again.
volatile sig_atomic_t reading_keys = 0;

// The signals whose default action ends the program. Where a signal keeps that default, the
// dialog gives the terminal its mode back before the program ends; a handler the program
// installed stays, since it returns and the dialog then restores the mode itself.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction kept_ending[sizeof ending_signals / sizeof ending_signals[0]];
struct sigaction kept_stop;
bool stop_handled = false;

void restore_and_end(int sig) {
    tcsetattr(mode_fd, TCSANOW, &saved_mode);
    // The handler was installed to reset itself, so this signal now takes its default action.
    raise(sig);
}

void on_stop(int) {
    const int kept_errno = errno;
    tcsetattr(mode_fd, TCSANOW, &saved_mode);
    struct sigaction stop_now {};
    stop_now.sa_handler = SIG_DFL;
    struct sigaction ours;
    sigaction(SIGTSTP, &stop_now, &ours);
    sigset_t only_stop;
    sigemptyset(&only_stop);
    sigaddset(&only_stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only_stop, nullptr);
    raise(SIGTSTP);  // stopped here until continued
    sigprocmask(SIG_BLOCK, &only_stop, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    if (reading_keys) {
        tcsetattr(mode_fd, TCSAFLUSH, &key_mode);
        for (std::size_t at = 0; at < shown_box_size;) {
            const ssize_t n = write(mode_fd, shown_box + at, shown_box_size - at);
            if (n <= 0 && errno != EINTR) break;
            if (n > 0) at += static_cast<std::size_t>(n);
        }
    }
    errno = kept_errno;
}

void install_handlers() {
    for (std::size_t i = 0; i < sizeof ending_signals / sizeof ending_signals[0]; ++i) {
        struct sigaction now {};
        sigaction(ending_signals[i], nullptr, &now);
        kept_ending[i] = now;
        if (now.sa_handler != SIG_DFL || (now.sa_flags & SA_SIGINFO)) continue;
        struct sigaction ours {};
        ours.sa_handler = restore_and_end;
        ours.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(ending_signals[i], &ours, nullptr);
    }
    // A program that ignores SIGTSTP (one started without job control) is never stopped by it.
    sigaction(SIGTSTP, nullptr, &kept_stop);
    stop_handled = kept_stop.sa_handler == SIG_DFL && !(kept_stop.sa_flags & SA_SIGINFO);
    if (stop_handled) {
        struct sigaction ours {};
        ours.sa_handler = on_stop;
        ours.sa_flags = SA_RESTART;  // the read goes on once the program continues
        sigaction(SIGTSTP, &ours, nullptr);
    }
}

void restore_handlers() {
    for (std::size_t i = 0; i < sizeof ending_signals / sizeof ending_signals[0]; ++i) {
        struct sigaction now {};
        sigaction(ending_signals[i], nullptr, &now);
        if (now.sa_handler == restore_and_end) sigaction(ending_signals[i], &kept_ending[i], nullptr);
    }
    if (stop_handled) sigaction(SIGTSTP, &kept_stop, nullptr);
    stop_handled = false;
}

}  // namespace

bool enter_key_mode(int fd, std::string_view shown) {
    if (key_mode_refused || mode_fd >= 0 || tcgetattr(fd, &saved_mode) != 0) return false;
    key_mode = saved_mode;
    key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    key_mode.c_cc[VMIN] = 1;
    key_mode.c_cc[VTIME] = 0;
    shown_box = shown.data();
    shown_box_size = shown.size();
    mode_fd = fd;
    install_handlers();
    reading_keys = 1;
    // TCSAFLUSH drops what was typed before, so a key typed ahead never answers this prompt.
    if (tcsetattr(fd, TCSAFLUSH, &key_mode) != 0) {
        leave_key_mode();
        return false;
    }
    return true;
}

void leave_key_mode() {
    if (mode_fd < 0) return;
    reading_keys = 0;
    tcsetattr(mode_fd, TCSANOW, &saved_mode);
    restore_handlers();
    mode_fd = -1;
}

void discard_typed_keys(int fd) { tcflush(fd, TCIFLUSH); }

void refuse_key_mode_for_tests(bool refuse) { key_mode_refused = refuse; }

}  // namespace posix
