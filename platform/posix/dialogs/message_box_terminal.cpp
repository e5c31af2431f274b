#include "platform/posix/dialogs/message_box_terminal.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/posix/dialogs/box_text.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/dialogs/terminal.h"
#include "platform/posix/dialogs/terminal_mode.h"
#include "platform/posix/run/stop_request.h"

namespace posix {
namespace {

// How long the rest of an escape sequence may take to follow its Esc: a terminal sends a
// key's sequence at once, a user typing Esc and then a letter is slower than this.
constexpr int sequence_wait_ms = 100;

const char* icon_tag(box_icon icon) {
    switch (icon) {
        case box_icon::error: return "(x) ";
        case box_icon::warning: return "(!) ";
        case box_icon::information: return "(i) ";
        case box_icon::none: break;
    }
    return "";
}

// Characters, not bytes: a UTF-8 continuation byte takes no column of its own.
std::size_t columns_of(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// The byte where the line's first `columns` characters end.
std::size_t end_of_columns(std::string_view line, std::size_t columns) {
    std::size_t at = 0;
    for (std::size_t n = 0; at < line.size(); ++at) {
        if ((static_cast<unsigned char>(line[at]) & 0xC0) != 0x80 && n++ == columns) break;
    }
    return at;
}

// One line cut at spaces so that no piece is wider than columns; a word wider than that
// keeps a piece of its own, whole (a path stays one piece the user can copy).
void append_wrapped(std::string& out, std::string_view line, std::size_t columns) {
    while (columns_of(line) > columns) {
        std::size_t cut = line.rfind(' ', end_of_columns(line, columns));
        if (cut == std::string_view::npos || cut == 0) cut = line.find(' ', end_of_columns(line, columns));
        if (cut == std::string_view::npos) break;
        out.append(line.substr(0, cut));
        out.push_back('\n');
        line.remove_prefix(cut + 1);
    }
    out.append(line);
}

std::string drawn_text(const box_text& box, unsigned columns) {
    std::string out = "== " + box.caption + " ==\n";
    const std::string text = icon_tag(box.icon) + box.text;
    if (columns == 0) {
        out.append(text);
    } else {
        for (std::size_t at = 0;;) {
            const std::size_t eol = text.find('\n', at);
            append_wrapped(out, std::string_view(text).substr(at, eol - at), columns);
            if (eol == std::string::npos) break;
            out.push_back('\n');
            at = eol + 1;
        }
    }
    if (out.back() != '\n') out.push_back('\n');
    return out;
}

enum class got { key, end, interrupted };

// Waits for a key, no longer than wait_ms (-1: for as long as it takes). The stop signals stay
// blocked from the check for a stop request until ppoll takes the old mask, so that one coming
// after the prompt is written still ends the wait: it was noted before the check, or it is
// delivered inside ppoll. Any other signal (Ctrl-Z and fg) only resumes the wait. A stop asked
// in the progress window does not answer: the box that says the run stopped must be read.
got wait_for_key(int fd, int wait_ms) {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, sig);
    sigset_t old;
    if (sys_sigprocmask(SIG_BLOCK, &stops, &old) != 0) return got::end;
    const struct timespec limit {wait_ms / 1000, (wait_ms % 1000) * 1000000L};
    got result = got::end;
    for (;;) {
        if (run_stop_by_signal()) {
            result = got::interrupted;
            break;
        }
        pollfd p{fd, POLLIN, 0};
        const int n = sys_ppoll(&p, 1, wait_ms < 0 ? nullptr : &limit, &old);
        if (n < 0 && errno == EINTR) continue;
        // Ready, at end of input or hung up: the read tells which; a wait that ran out has no key.
        result = n > 0 ? got::key : got::end;
        break;
    }
    sys_sigprocmask(SIG_SETMASK, &old, nullptr);
    return result;
}

got read_key(int fd, char& c) {
    if (const got waited = wait_for_key(fd, -1); waited != got::key) return waited;
    const ssize_t n = sys_read(fd, &c, 1);
    if (n == 1) return got::key;
    if (n < 0 && errno == EINTR) return got::interrupted;  // a signal: answered as Esc
    return got::end;
}

bool key_follows(int fd) { return wait_for_key(fd, sequence_wait_ms) == got::key; }

// After an Esc: true when it began a key's escape sequence, which is then read to its end;
// false when the Esc was a key of its own.
bool skipped_sequence(int fd) {
    char c;
    if (!key_follows(fd) || read_key(fd, c) != got::key) return false;
    if (c == 'O') {
        if (key_follows(fd)) read_key(fd, c);
        return true;
    }
    if (c != '[') return false;
    // Parameters and intermediates run from 0x20 to 0x3F; a byte from 0x40 to 0x7E ends it.
    while (key_follows(fd) && read_key(fd, c) == got::key)
        if (c >= 0x40 && c <= 0x7E) break;
    return true;
}

const box_button* button_of_letter(const box_buttons& row, char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (int i = 0; i < row.count; ++i)
        if (row.buttons[i].letter == c) return &row.buttons[i];
    return nullptr;
}

const box_button& escape_button(const box_buttons& row) {
    for (int i = 0; i < row.count; ++i)
        if (row.buttons[i].id == row.on_escape) return row.buttons[i];
    return row.buttons[0];
}

const box_button& answer_key(int fd, const box_buttons& row) {
    for (;;) {
        char c;
        const got g = read_key(fd, c);
        if (g != got::key || c == '\x04') return escape_button(row);
        if (c == '\r' || c == '\n') return default_button(row);
        if (c == '\x1b') {
            if (skipped_sequence(fd)) continue;
            return escape_button(row);
        }
        if (const box_button* b = button_of_letter(row, c)) return *b;
    }
}

struct key_mode_guard {
    ~key_mode_guard() { leave_key_mode(); }
};

int answered_by_key(int fd, const box_buttons& row) {
    const box_button* chosen = nullptr;
    {
        key_mode_guard mode;
        if (!write_all(fd, row.prompt, std::string_view(row.prompt).size())) return 0;
        chosen = &answer_key(fd, row);
    }
    const std::string echo = std::string(chosen->label) + "\n";
    write_all(fd, echo.data(), echo.size());
    return chosen->id;
}

// One line from the terminal, without its newline; nothing at end of input or on error.
std::optional<std::string> read_line(int fd, bool& interrupted) {
    std::string line;
    for (;;) {
        char c;
        const got g = read_key(fd, c);
        interrupted = g == got::interrupted;
        if (g != got::key) {
            if (line.empty() || interrupted) return std::nullopt;
            return line;  // Ctrl-D after some letters: what was typed counts as the line
        }
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        line.push_back(c);
    }
}

// Started from a menu or a service with no display to reach, the program would end at its first
// box without a word: the standard error says why, once.
void say_no_box_can_show() {
    static bool said = false;
    if (said) return;
    said = true;
    constexpr std::string_view why =
        "No dialog can be shown: there is neither a display nor a terminal. Start the cleanup tool "
        "from a desktop session or a terminal.\n";
    write_all(2, why.data(), why.size());
}

int answered_by_line(int fd, const box_buttons& row) {
    for (;;) {
        discard_typed_keys(fd);
        if (!write_all(fd, row.prompt, std::string_view(row.prompt).size())) return 0;
        bool interrupted = false;
        const std::optional<std::string> line = read_line(fd, interrupted);
        if (!line) {
            write_all(fd, "\n", 1);  // the next output starts on a line of its own
            return row.on_escape;
        }
        if (line->empty()) return default_button(row).id;
        if (line->find('\x1b') != std::string::npos) return row.on_escape;
        const std::size_t first = line->find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        if (const box_button* b = button_of_letter(row, (*line)[first])) return b->id;
    }
}

}  // namespace

int WINAPI terminal_message_box(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    const std::optional<box_text> box = box_text_for(text, caption, type);
    if (!box) return 0;
    fd_guard tty(open_terminal());
    if (tty.fd < 0) {
        say_no_box_can_show();
        return 0;
    }
    const std::string dialog = drawn_text(*box, terminal_columns(tty.fd));
    if (!write_all(tty.fd, dialog.data(), dialog.size())) return 0;
    // After a stop and `fg` the screen may hold anything: the whole box is drawn again.
    const std::string redrawn = dialog + box->row.prompt;
    if (enter_key_mode(tty.fd, redrawn)) return answered_by_key(tty.fd, box->row);
    return answered_by_line(tty.fd, box->row);
}

}  // namespace posix
