// The terminal dialog: its exact form, and how a typed line picks a button.
#include <gtest/gtest.h>

#include "platform/win32_api.h"
#include "tests/posix/fake_terminal.h"
#include "tests/posix/sandbox.h"

namespace {

const char16_t caption[] = u"Tivalde Cleanup Tool 0.9.4";

TEST(message_box, draws_the_exact_form) {
    sandbox box;
    fake_terminal tty;
    struct form_case {
        UINT type;
        std::u16string text;
        std::string drawn;
    };
    const form_case cases[] = {
        {0x41, u"Welcome.\r\n\r\nSecond line.",
         "== Tivalde Cleanup Tool 0.9.4 ==\n(i) Welcome.\n\nSecond line.\n[O]K / [C]ancel: "},
        {0x30, u"An old beta is installed.\r\nRe-run later.",
         "== Tivalde Cleanup Tool 0.9.4 ==\n(!) An old beta is installed.\nRe-run later.\n[O]K: "},
        {0x13, u"Keep it?", "== Tivalde Cleanup Tool 0.9.4 ==\n(x) Keep it?\n[Y]es / [N]o / [C]ancel: "},
        {0x40, u"Summary:\r\n", "== Tivalde Cleanup Tool 0.9.4 ==\n(i) Summary:\n[O]K: "},
        {0x00, u"Caf\u00E9 \u0141\u00F3d\u017A", "== Tivalde Cleanup Tool 0.9.4 ==\nCaf\xC3\xA9 \xC5\x81\xC3\xB3" "d\xC5\xBA\n[O]K: "},
    };
    for (const form_case& c : cases) {
        tty.type("\n");
        native_platform().MessageBoxW(nullptr, c.text.c_str(), caption, c.type);
        EXPECT_EQ(tty.drawn(), c.drawn);
    }
}

TEST(message_box, typed_lines_pick_buttons) {
    sandbox box;
    fake_terminal tty;
    struct answer_case {
        UINT type;
        const char* typed;
        int expected;
        int prompts;  // how often the buttons were drawn
    };
    const answer_case cases[] = {
        {MB_OKCANCEL, "\n", IDOK, 1},
        {MB_OKCANCEL, "o\n", IDOK, 1},
        {MB_OKCANCEL, "C\n", IDCANCEL, 1},
        {MB_OKCANCEL, "cancel\n", IDCANCEL, 1},
        {MB_OKCANCEL, "\x1b\n", IDCANCEL, 1},
        {MB_OKCANCEL, "\x04", IDCANCEL, 1},  // Ctrl-D: end of input
        {MB_OKCANCEL, "y\nok\n", IDOK, 2},   // no [Y] here: asked again
        {MB_YESNOCANCEL, "\n", IDYES, 1},
        {MB_YESNOCANCEL, "Yes\n", IDYES, 1},
        {MB_YESNOCANCEL, "n\n", IDNO, 1},
        {MB_YESNOCANCEL, "  no\n", IDNO, 1},
        {MB_YESNOCANCEL, "c\n", IDCANCEL, 1},
        {MB_YESNOCANCEL, "\x1b[A\n", IDCANCEL, 1},
        {MB_YESNOCANCEL, "maybe\nx\nN\n", IDNO, 3},
        {MB_YESNOCANCEL, "\x04", IDCANCEL, 1},
        {MB_OK, "\n", IDOK, 1},
        {MB_OK, "\x1b\n", IDOK, 1},
        {MB_OK, "\x04", IDOK, 1},
        {MB_OK, "c\nO\n", IDOK, 2},
    };
    for (const answer_case& c : cases) {
        tty.type(c.typed);
        EXPECT_EQ(native_platform().MessageBoxW(nullptr, u"Question", caption, c.type | MB_ICONHAND), c.expected)
            << c.typed;
        const std::string drawn = tty.drawn();
        const std::string prompt = c.type == MB_OK ? "[O]K: " : c.type == MB_OKCANCEL ? "[O]K / [C]ancel: " : "[Y]es / [N]o / [C]ancel: ";
        int prompts = 0;
        for (std::size_t at = drawn.find(prompt); at != std::string::npos; at = drawn.find(prompt, at + 1)) ++prompts;
        EXPECT_EQ(prompts, c.prompts) << c.typed << " drew " << drawn;
    }
}

TEST(message_box, without_a_terminal_returns_zero) {
    sandbox box;
    posix::set_terminal_path_for_tests((box.root / "no terminal").c_str());
    EXPECT_EQ(native_platform().MessageBoxW(nullptr, u"Welcome", caption, 0x41), 0);
}

TEST(message_box, text_that_cannot_be_shown_returns_zero) {
    sandbox box;
    fake_terminal tty;
    tty.type("\n");
    std::u16string text = u"broken ";
    text.push_back(static_cast<char16_t>(0xDC00));
    EXPECT_EQ(native_platform().MessageBoxW(nullptr, text.c_str(), caption, 0x41), 0);
    EXPECT_EQ(tty.drawn(), "");
}

}  // namespace
