#include "platform/posix/message_box_terminal.h"

#include <cerrno>
#include <optional>
#include <string>

#include "platform/posix/box_kinds.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/terminal.h"
#include "platform/posix/utf.h"

namespace posix {
namespace {

const char* icon_tag(box_icon icon) {
    switch (icon) {
        case box_icon::error: return "(x) ";
        case box_icon::warning: return "(!) ";
        case box_icon::information: return "(i) ";
        case box_icon::none: break;
    }
    return "";
}

std::string drawn_text(std::string_view caption, const char* tag, std::string_view text) {
    std::string out = "== ";
    out.append(caption);
    out.append(" ==\n");
    out.append(tag);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out.push_back(text[i]);
    }
    if (out.back() != '\n') out.push_back('\n');
    return out;
}

// One line from the terminal, without its newline; nothing at end of input or on error.
std::optional<std::string> read_line(int fd) {
    std::string line;
    for (;;) {
        char c;
        const ssize_t n = sys_read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (line.empty()) return std::nullopt;
            return line;  // Ctrl-D after some letters: what was typed counts as the line
        }
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        line.push_back(c);
    }
}

}  // namespace

int WINAPI terminal_message_box(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    const std::optional<box_buttons> row = buttons_for(type);
    if (!row) return 0;
    const std::optional<std::string> text8 = to_utf8(wide_view(text));
    const std::optional<std::string> caption8 = to_utf8(wide_view(caption));
    if (!text8 || !caption8) return 0;
    fd_guard tty(open_terminal());
    if (tty.fd < 0) return 0;
    const std::string dialog = drawn_text(*caption8, icon_tag(icon_for(type)), *text8);
    if (!write_all(tty.fd, dialog.data(), dialog.size())) return 0;
    for (;;) {
        const std::string prompt = row->prompt;
        if (!write_all(tty.fd, prompt.data(), prompt.size())) return 0;
        const std::optional<std::string> line = read_line(tty.fd);
        if (!line) {
            write_all(tty.fd, "\n", 1);  // the next output starts on a line of its own
            return row->on_escape;
        }
        if (line->empty()) return row->buttons[0].id;
        if (line->find('\x1b') != std::string::npos) return row->on_escape;
        std::size_t first = line->find_first_not_of(" \t\r");
        if (first != std::string::npos) {
            char c = (*line)[first];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            for (int i = 0; i < row->count; ++i)
                if (row->buttons[i].letter == c) return row->buttons[i].id;
        }
    }
}

}  // namespace posix
