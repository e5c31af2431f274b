#include "platform/posix/move/move_progress.h"

#include "platform/posix/dialogs/desktop_helper.h"
#include "platform/posix/dialogs/dialog_face.h"
#include "platform/posix/dialogs/progress_count.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/dialogs/terminal.h"
#include "platform/posix/kernel/utf.h"

namespace posix {
namespace {

constexpr unsigned entries_between_checks = 16;
constexpr long show_after_ms = 500;
constexpr long redraw_every_ms = 100;

long ms_between(const struct timespec& a, const struct timespec& b) {
    return (b.tv_sec - a.tv_sec) * 1000 + (b.tv_nsec - a.tv_nsec) / 1000000;
}

struct timespec now() {
    struct timespec t {};
    sys_clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

void draw(move_progress& p, const struct timespec& t) {
    if (dialog_face() == face::desktop && desktop_progress_show(p.title, p.done, p.total)) {
        p.in_window = true;  // the desktop face's window instead of the terminal line
        p.drawn = true;
        p.last_draw = t;
        return;
    }
    if (p.tty < 0) {
        p.tty = open_terminal();
        if (p.tty < 0) {
            p.total = -1;  // no terminal: stop trying
            return;
        }
    }
    const std::string line = "\r" + p.title + ": " + files_count(p.done, p.total) + "\x1b[K";
    write_all(p.tty, line.data(), line.size());
    p.drawn = true;
    p.last_draw = t;
}

}  // namespace

void progress_start(move_progress& p, const char16_t* title, long total) {
    const std::optional<std::string> t = to_utf8(wide_view(title));
    p.title = t && !t->empty() ? *t : "Moving";
    p.total = total;
    p.done = 0;
    p.since_check = 0;
    p.drawn = false;
    p.in_window = false;
    p.tty = -1;
    p.start = now();
}

void progress_step(move_progress& p, progress_pace pace) {
    ++p.done;
    if (p.total < 0) return;
    if (pace == progress_pace::renaming && ++p.since_check < entries_between_checks) return;
    p.since_check = 0;
    if (p.in_window && desktop_progress_cancelled()) p.cancel_requested = true;
    const struct timespec t = now();
    if (ms_between(p.start, t) < show_after_ms) return;
    if (p.drawn && ms_between(p.last_draw, t) < redraw_every_ms) return;
    draw(p, t);
}

void progress_finish(move_progress& p) {
    if (p.in_window) desktop_progress_close();
    if (p.tty >= 0) {
        if (p.drawn) write_all(p.tty, "\r\x1b[K", 4);
        sys_close(p.tty);
        p.tty = -1;
    }
}

}  // namespace posix
