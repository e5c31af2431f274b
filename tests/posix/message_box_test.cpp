// The terminal dialog: its exact form, the keys that answer it, the terminal's mode around it,
// and the line-reading form for a terminal that cannot read single keys.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>

#include "platform/posix/dialogs/terminal_mode.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/run/stop_request.h"
#include "platform/posix/run/stop_signals.h"
#include "platform/win32_api.h"
#include "tests/posix/fake_terminal.h"
#include "tests/posix/sandbox.h"

namespace {

const char16_t caption[] = u"Tivalde Cleanup Tool 0.9.4";
const char header[] = "== Tivalde Cleanup Tool 0.9.4 ==\n";

const char* prompt_of(UINT type) {
    switch (type & 0xF) {
        case MB_OKCANCEL: return "[O]K / [C]ancel: ";
        case MB_YESNOCANCEL: return "[Y]es / [N]o / [C]ancel: ";
        default: return "[O]K: ";
    }
}

tcflag_t local_modes(const fake_terminal& tty) {
    struct termios t {};
    tcgetattr(tty.slave, &t);
    return t.c_lflag;
}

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
         "== Tivalde Cleanup Tool 0.9.4 ==\n(i) Welcome.\n\nSecond line.\n[O]K / [C]ancel: OK\n"},
        {0x30, u"An old beta is installed.\r\nRe-run later.",
         "== Tivalde Cleanup Tool 0.9.4 ==\n(!) An old beta is installed.\nRe-run later.\n[O]K: OK\n"},
        {0x13, u"Keep it?", "== Tivalde Cleanup Tool 0.9.4 ==\n(x) Keep it?\n[Y]es / [N]o / [C]ancel: Yes\n"},
        {0x40, u"Summary:\r\n", "== Tivalde Cleanup Tool 0.9.4 ==\n(i) Summary:\n[O]K: OK\n"},
        {0x00, u"Caf\u00E9 \u0141\u00F3d\u017A", "== Tivalde Cleanup Tool 0.9.4 ==\nCaf\xC3\xA9 \xC5\x81\xC3\xB3" "d\xC5\xBA\n[O]K: OK\n"},
    };
    for (const form_case& c : cases) {
        tty.answer({"\r"});
        native_platform().MessageBoxW(nullptr, c.text.c_str(), caption, c.type);
        EXPECT_EQ(tty.drawn(), c.drawn);
    }
}

// One key answers, as soon as it is typed; other keys and the keys' escape sequences are
// ignored; the chosen button's label follows the prompt; the terminal's mode comes back.
TEST(message_box, one_key_answers) {
    sandbox box;
    fake_terminal tty;
    struct key_case {
        UINT type;
        const char* typed;  // all at once, after the prompt shows
        int expected;
        const char* label;
    };
    const key_case cases[] = {
        {MB_OK, "\r", IDOK, "OK"},
        {MB_OK, "\n", IDOK, "OK"},
        {MB_OK, "o", IDOK, "OK"},
        {MB_OK, "O", IDOK, "OK"},
        {MB_OK, "\x1b", IDOK, "OK"},
        {MB_OK, "\x04", IDOK, "OK"},
        {MB_OK, "cy x\x1b[Ao", IDOK, "OK"},  // no such buttons, an arrow key: ignored
        {MB_OKCANCEL, "\r", IDOK, "OK"},
        {MB_OKCANCEL, "o", IDOK, "OK"},
        {MB_OKCANCEL, "c", IDCANCEL, "Cancel"},
        {MB_OKCANCEL, "C", IDCANCEL, "Cancel"},
        {MB_OKCANCEL, "\x1b", IDCANCEL, "Cancel"},
        {MB_OKCANCEL, "\x04", IDCANCEL, "Cancel"},
        {MB_OKCANCEL, "yn\n", IDOK, "OK"},
        {MB_OKCANCEL, "\x1b[A\x1bOB\x1b[1;5C\x1b[15~\r", IDOK, "OK"},  // arrows, Ctrl-Right, F5
        {MB_YESNOCANCEL, "\r", IDYES, "Yes"},
        {MB_YESNOCANCEL, "y", IDYES, "Yes"},
        {MB_YESNOCANCEL, "Y", IDYES, "Yes"},
        {MB_YESNOCANCEL, "n", IDNO, "No"},
        {MB_YESNOCANCEL, "N", IDNO, "No"},
        {MB_YESNOCANCEL, "c", IDCANCEL, "Cancel"},
        {MB_YESNOCANCEL, "\x1b", IDCANCEL, "Cancel"},
        {MB_YESNOCANCEL, "\x04", IDCANCEL, "Cancel"},
        {MB_YESNOCANCEL, "\x1b[Bn", IDNO, "No"},
        {MB_YESNOCANCEL, "\x1bOAy", IDYES, "Yes"},
        {MB_YESNOCANCEL, "o q\x04", IDCANCEL, "Cancel"},
        // A sequence ends at its first byte from '@' to '~'; what follows is a key again.
        {MB_YESNOCANCEL, "\x1b[2@n", IDNO, "No"},
        {MB_YESNOCANCEL, "\x1b[1;2~\x1b[ @y", IDYES, "Yes"},
        // The keypad's '.' and '9' in application mode end in button letters.
        {MB_YESNOCANCEL, "\x1bOn\x1bOyc", IDCANCEL, "Cancel"},
        // Esc and a letter at once (Alt and the letter) is Esc: the letter does not answer.
        {MB_YESNOCANCEL, "\x1bny", IDCANCEL, "Cancel"},
        // MB_DEFBUTTON2 and MB_DEFBUTTON3 move the default, which Enter picks; a default the
        // box lacks leaves the first button the default.
        {MB_YESNOCANCEL | MB_DEFBUTTON2, "\r", IDNO, "No"},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, "\n", IDNO, "No"},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, "y", IDYES, "Yes"},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, "\r", IDCANCEL, "Cancel"},
        {MB_OKCANCEL | MB_DEFBUTTON2, "\r", IDCANCEL, "Cancel"},
        {MB_OKCANCEL | MB_DEFBUTTON3, "\r", IDOK, "OK"},
        {MB_OK | MB_DEFBUTTON2, "\r", IDOK, "OK"},
    };
    const tcflag_t before = local_modes(tty);
    for (const key_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.typed)));
        tty.answer({c.typed});
        EXPECT_EQ(native_platform().MessageBoxW(nullptr, u"Question", caption, c.type | MB_ICONHAND), c.expected);
        EXPECT_EQ(tty.drawn(), std::string(header) + "(x) Question\n" + prompt_of(c.type) + c.label + "\n");
        EXPECT_EQ(local_modes(tty), before);
    }
}

// Keys typed before a box shows never answer it: not keys typed ahead, not the rest of the
// keys that answered the box before.
TEST(message_box, keys_typed_ahead_are_discarded) {
    sandbox box;
    fake_terminal tty;
    tty.type("n\n");
    tty.answer({"\r"});
    EXPECT_EQ(native_platform().MessageBoxW(nullptr, u"First", caption, MB_YESNOCANCEL), IDYES);
    tty.answer({"y\r\r", "n"});
    EXPECT_EQ(native_platform().MessageBoxW(nullptr, u"Second", caption, MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(native_platform().MessageBoxW(nullptr, u"Third", caption, MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(prompt_count(tty.drawn()), 2);
}

// Lines are cut at spaces to the width the terminal reports, counted in characters; a word
// wider than that keeps its own line whole. A terminal that reports no width gets the text as
// it is.
TEST(message_box, the_text_is_wrapped_to_the_terminal) {
    sandbox box;
    fake_terminal tty;
    const std::u16string text =
        u"Content in one or more old Sound Banks folders was detected.\r\n\r\nDo you want to move it to the "
        u"new common folder for Tivalde 0.9.4 and later? This is recommended unless you are using manual hacks "
        u"like hard links.\r\nGr\u00FC\u00DFe f\u00FCr J\u00FCrgen M\u00FCller aus K\u00F6ln: sch\u00F6n, "
        u"s\u00FC\u00DF, \u00D6l.\r\nThe file \u00DCberall-\u00DCml\u00E4ute-und-ein-sehr-langer-Name-ohne-"
        u"Leerzeichen.wav is caf\u00E9.";
    struct width_case {
        unsigned short columns;
        const char* lines;
    };
    const width_case cases[] = {
        {40,
         "(x) Content in one or more old Sound\n"
         "Banks folders was detected.\n"
         "\n"
         "Do you want to move it to the new common\n"
         "folder for Tivalde 0.9.4 and later? This\n"
         "is recommended unless you are using\n"
         "manual hacks like hard links.\n"
         "Gr\u00FC\u00DFe f\u00FCr J\u00FCrgen M\u00FCller aus K\u00F6ln: sch\u00F6n,\n"
         "s\u00FC\u00DF, \u00D6l.\n"
         "The file\n"
         "\u00DCberall-\u00DCml\u00E4ute-und-ein-sehr-langer-Name-ohne-Leerzeichen.wav\n"
         "is caf\u00E9.\n"},
        {120,
         "(x) Content in one or more old Sound Banks folders was detected.\n"
         "\n"
         "Do you want to move it to the new common folder for Tivalde 0.9.4 and later? This is recommended unless you "
         "are using\n"
         "manual hacks like hard links.\n"
         "Gr\u00FC\u00DFe f\u00FCr J\u00FCrgen M\u00FCller aus K\u00F6ln: sch\u00F6n, s\u00FC\u00DF, \u00D6l.\n"
         "The file \u00DCberall-\u00DCml\u00E4ute-und-ein-sehr-langer-Name-ohne-Leerzeichen.wav is caf\u00E9.\n"},
        {0,
         "(x) Content in one or more old Sound Banks folders was detected.\n"
         "\n"
         "Do you want to move it to the new common folder for Tivalde 0.9.4 and later? This is recommended unless you "
         "are using manual hacks like hard links.\n"
         "Gr\u00FC\u00DFe f\u00FCr J\u00FCrgen M\u00FCller aus K\u00F6ln: sch\u00F6n, s\u00FC\u00DF, \u00D6l.\n"
         "The file \u00DCberall-\u00DCml\u00E4ute-und-ein-sehr-langer-Name-ohne-Leerzeichen.wav is caf\u00E9.\n"},
    };
    for (const width_case& c : cases) {
        SCOPED_TRACE(c.columns);
        tty.set_columns(c.columns);
        tty.answer({"n"});
        EXPECT_EQ(native_platform().MessageBoxW(nullptr, text.c_str(), caption, MB_YESNOCANCEL | MB_ICONHAND), IDNO);
        EXPECT_EQ(tty.drawn(), std::string(header) + c.lines + "[Y]es / [N]o / [C]ancel: No\n");
    }
}

// How long a box's child may take to end once it has what ends it; one still running then is
// killed, and its case fails.
constexpr std::chrono::seconds child_deadline{60};

// A box shown in a child process, which a signal then reaches while it waits for its key.
struct box_in_child {
    pid_t pid = -1;
    // `program_handlers`: the program's own stop handlers, which only note the request and do
    // not restart the read they interrupt. `before_box` runs in the child just before the box.
    explicit box_in_child(bool program_handlers, void (*before_box)() = nullptr) {
        pid = fork();
        if (pid != 0) return;
        // Its own process group in this session, so that a stop signal stops it.
        setpgid(0, 0);
        const struct rlimit no_core {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        if (program_handlers) posix::install_stop_signals();
        if (before_box) before_box();
        _exit(native_platform().MessageBoxW(nullptr, u"Question", caption, MB_YESNOCANCEL));
    }
    box_in_child(const box_in_child&) = delete;
    box_in_child& operator=(const box_in_child&) = delete;
    // A child a failed test left waiting is ended, not left behind.
    ~box_in_child() {
        if (ended) return;
        kill(pid, SIGKILL);
        reap(0);
    }
    // waitpid's status once the child ends (or, with WUNTRACED, stops). A child still running at
    // the deadline is killed and the test fails; the status is then that of the kill.
    int wait(int options) {
        if (const std::optional<int> status = reap(options)) return *status;
        ADD_FAILURE() << "the box's process did not end by its deadline, and was killed";
        kill(pid, SIGKILL);
        return reap(0).value_or(0);
    }
    bool ended = false;

private:
    std::optional<int> reap(int options) {
        const auto deadline = std::chrono::steady_clock::now() + child_deadline;
        for (;;) {
            int status = 0;
            const pid_t got = waitpid(pid, &status, options | WNOHANG);
            if (got == pid) {
                if (!WIFSTOPPED(status)) ended = true;
                return status;
            }
            if (got < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            poll(nullptr, 0, 10);
        }
    }
};

// Reads what the child draws until text shows.
bool wait_for(fake_terminal& tty, std::string& screen, const std::string& text) {
    for (int polls = 0; screen.find(text) == std::string::npos; ++polls) {
        if (polls == 1000) return false;
        pollfd p{tty.master, POLLIN, 0};
        poll(&p, 1, 10);
        screen += tty.drawn();
    }
    return true;
}

TEST(message_box, the_terminal_mode_comes_back_on_signals) {
    sandbox box;
    fake_terminal tty;
    const tcflag_t before = local_modes(tty);
    struct signal_case {
        int sig;
        bool program_handlers;
        int exit_code;  // -1: ended by the signal
    };
    const signal_case cases[] = {
        {SIGINT, true, IDCANCEL},  // the read interrupted answers as Esc
        {SIGINT, false, -1},
        {SIGTERM, false, -1},
        {SIGHUP, false, -1},
        {SIGQUIT, false, -1},
    };
    for (const signal_case& c : cases) {
        SCOPED_TRACE(strsignal(c.sig) + std::string(c.program_handlers ? ", with the program's handlers" : ""));
        box_in_child child(c.program_handlers);
        std::string screen;
        ASSERT_TRUE(wait_for(tty, screen, "[Y]es / [N]o / [C]ancel: "));
        EXPECT_EQ(local_modes(tty) & (ICANON | ECHO), 0u);
        kill(child.pid, c.sig);
        const int status = child.wait(0);
        ASSERT_TRUE(child.ended);
        if (c.exit_code >= 0) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
            screen += tty.drawn();
            EXPECT_NE(screen.find("[C]ancel: Cancel\n"), std::string::npos) << screen;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), c.sig);
        }
        EXPECT_EQ(local_modes(tty), before);
        tty.drawn();
    }
}

// What the child of a case below raises, and whether it has.
int stop_signal = 0;
bool stop_raised = false;

// The prompt is written, and the stop signal comes before the box waits for its key.
ssize_t write_then_stop(int fd, const void* buf, size_t count) {
    const ssize_t n = posix::default_syscalls().write(fd, buf, count);
    const std::string_view bytes(static_cast<const char*>(buf), count);
    if (!stop_raised && bytes.ends_with("[C]ancel: ")) {
        stop_raised = true;
        raise(stop_signal);
    }
    return n;
}
void stop_after_the_prompt() { posix::syscalls().write = write_then_stop; }

// The stop signal comes as the box begins to wait for its key.
int stop_at_the_wait(posix::sys which, long) {
    if (!stop_raised && (which == posix::sys::read || which == posix::sys::ppoll)) {
        stop_raised = true;
        raise(stop_signal);
    }
    return 0;
}
void stop_as_the_wait_begins() { posix::set_syscall_gate(stop_at_the_wait); }

// A stop signal the program's handlers note just before the box waits for its key, or as it
// begins to, ends the box as Esc does, in the single-key form and in the line form alike.
TEST(message_box, a_stop_signal_just_before_the_wait_answers_as_esc) {
    sandbox box;
    fake_terminal tty;
    const tcflag_t before = local_modes(tty);
    struct moment_case {
        const char* name;
        void (*arrange)();
    };
    const moment_case moments[] = {
        {"after the prompt", stop_after_the_prompt},
        {"as the wait begins", stop_as_the_wait_begins},
    };
    for (const bool line_form : {false, true}) {
        posix::refuse_key_mode_for_tests(line_form);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
            for (const moment_case& m : moments) {
                SCOPED_TRACE(std::string(strsignal(sig)) + ", " + m.name + (line_form ? ", line form" : ""));
                stop_signal = sig;
                box_in_child child(true, m.arrange);
                const int status = child.wait(0);
                ASSERT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status), IDCANCEL);
                EXPECT_EQ(tty.drawn(), std::string(header) + "Question\n[Y]es / [N]o / [C]ancel: " +
                                           (line_form ? "\n" : "Cancel\n"));
                EXPECT_EQ(local_modes(tty), before);
            }
        }
    }
    posix::refuse_key_mode_for_tests(false);
}

// A stop the program's handlers noted before the box shows answers it as Esc at once; a stop
// asked in the progress window does not, so that the box saying the run stopped is read.
TEST(message_box, a_stop_noted_before_the_box_answers_it_unless_asked_in_the_window) {
    sandbox box;
    fake_terminal tty;
    struct noted_case {
        const char* name;
        void (*note)();
        int expected;
        const char* label;
    };
    const noted_case cases[] = {
        {"by a signal", posix::request_run_stop, IDCANCEL, "Cancel"},
        {"in the progress window", posix::request_run_stop_in_window, IDYES, "Yes"},
    };
    for (const bool line_form : {false, true}) {
        posix::refuse_key_mode_for_tests(line_form);
        for (const noted_case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (line_form ? ", line form" : ""));
            c.note();
            tty.answer({line_form ? "y\n" : "y"});
            const int answer = native_platform().MessageBoxW(nullptr, u"Question", caption, MB_YESNOCANCEL);
            posix::forget_run_stop_for_tests();
            EXPECT_EQ(answer, c.expected);
            const std::string drawn = tty.drawn();
            if (line_form)  // the terminal echoes a typed line itself
                EXPECT_EQ(prompt_count(drawn), 1) << drawn;
            else
                EXPECT_EQ(drawn, std::string(header) + "Question\n[Y]es / [N]o / [C]ancel: " + c.label + "\n");
        }
    }
    posix::refuse_key_mode_for_tests(false);
}

// Stopped (Ctrl-Z), the program leaves the terminal as it found it; continued, it reads single
// keys again and draws the whole box once more (the screen may hold anything by then), and
// what was typed while it was stopped does not answer it. Twice, as a user may stop it again.
TEST(message_box, a_stopped_box_gives_the_terminal_back_until_it_continues) {
    sandbox box;
    fake_terminal tty;
    const tcflag_t before = local_modes(tty);
    box_in_child child(false);
    const std::string whole_box = std::string(header) + "Question\n[Y]es / [N]o / [C]ancel: ";
    std::string screen;
    ASSERT_TRUE(wait_for(tty, screen, whole_box));
    int status = 0;
    for (const char* typed_meanwhile : {"y", "c\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(typed_meanwhile)));
        kill(child.pid, SIGTSTP);
        status = child.wait(WUNTRACED);
        ASSERT_TRUE(WIFSTOPPED(status));
        EXPECT_EQ(local_modes(tty), before);
        tty.type(typed_meanwhile);
        screen.clear();
        kill(child.pid, SIGCONT);
        ASSERT_TRUE(wait_for(tty, screen, whole_box)) << screen;
        EXPECT_EQ(local_modes(tty) & (ICANON | ECHO), 0u);
    }
    tty.type("n");
    status = child.wait(0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), IDNO);
    EXPECT_EQ(local_modes(tty), before);
}

// Where the terminal cannot read single keys, a line answers: an empty one the first button, a
// line starting with a button's letter that button, Esc or end of input Cancel; any other line
// asks again.
TEST(message_box, a_line_answers_where_single_keys_cannot_be_read) {
    sandbox box;
    fake_terminal tty;
    posix::refuse_key_mode_for_tests(true);
    struct answer_case {
        UINT type;
        std::vector<std::string> lines;  // one after each prompt
        int expected;
    };
    const answer_case cases[] = {
        {MB_OKCANCEL, {"\n"}, IDOK},
        {MB_OKCANCEL, {"o\n"}, IDOK},
        {MB_OKCANCEL, {"C\n"}, IDCANCEL},
        {MB_OKCANCEL, {"cancel\n"}, IDCANCEL},
        {MB_OKCANCEL, {"\x1b\n"}, IDCANCEL},
        {MB_OKCANCEL, {"\x04"}, IDCANCEL},
        {MB_OKCANCEL, {"y\n", "ok\n"}, IDOK},
        {MB_YESNOCANCEL, {"\n"}, IDYES},
        {MB_YESNOCANCEL, {"Yes\n"}, IDYES},
        {MB_YESNOCANCEL, {"  no\n"}, IDNO},
        {MB_YESNOCANCEL, {"\x1b[A\n"}, IDCANCEL},
        {MB_YESNOCANCEL, {"maybe\n", "x\n", "N\n"}, IDNO},
        {MB_YESNOCANCEL, {"\x04"}, IDCANCEL},
        {MB_OK, {"\x1b\n"}, IDOK},
        {MB_OK, {"\x04"}, IDOK},
        {MB_OK, {"c\n", "O\n"}, IDOK},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {"\n"}, IDNO},
        {MB_OKCANCEL | MB_DEFBUTTON2, {"\n"}, IDCANCEL},
    };
    const tcflag_t before = local_modes(tty);
    for (const answer_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines));
        tty.answer(c.lines);
        EXPECT_EQ(native_platform().MessageBoxW(nullptr, u"Question", caption, c.type | MB_ICONHAND), c.expected);
        const std::string drawn = tty.drawn();
        EXPECT_EQ(prompt_count(drawn), static_cast<int>(c.lines.size())) << drawn;
        EXPECT_EQ(local_modes(tty), before);
    }
    posix::refuse_key_mode_for_tests(false);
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
