// The progress window of a long move in the desktop face, read as a screen reader reads it while
// the move runs: titled with the move's progress title, a bar, "1,234 of 20,000 files" and
// Cancel; it goes when the move ends. Cancel, Escape and the close button stop the move between
// two files, and every file is then whole at its source or its target; they also ask the whole run
// to stop. Runs on a display with the
// accessibility bus (desktop_e2e.py session).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/dialogs/desktop_helper.h"
#include "platform/posix/dialogs/dialog_face.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/run/stop_request.h"
#include "tests/posix/advancing_clock.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace {

using posix::sys;

// Runs a helper script to its end (the desktop helper keeps the windows answering meanwhile);
// what it printed.
std::vector<std::string> run_helper(const char* script, const std::string& first, const char* second) {
    int out[2];
    if (pipe(out) != 0) return {"pipe failed"};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl("/usr/bin/python3", "python3", script, first.c_str(), second, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    waitpid(child, nullptr, 0);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What a screen reader finds of this process's window of that title.
std::vector<std::string> read_window(const char* title) {
    return run_helper(TIVALDE_READ_WINDOW, std::to_string(getpid()), title);
}

constexpr int files = 1500;

struct long_move {
    sandbox box;
    fs::path src = box.root / "Documents" / "Tivalde" / "Lark" / "Sound Banks";
    fs::path dst = box.root / "Documents" / "Tivalde" / "Sound Banks";

    long_move() {
        for (int i = 0; i < files; ++i) write_file(src / name(i), content(i));
    }
    static std::string name(int i) { return "s" + std::to_string(i) + ".wav"; }
    static std::string content(int i) { return "bank " + std::to_string(i); }

    shell_result run(posix::syscall_gate gate) {
        use_advancing_clock();
        posix::set_syscall_gate(gate);
        const shell_result r = shell_move(wide_path(src) + u"\\*.*", wide_path(dst));
        posix::reset_syscall_faults();
        posix::reset_syscalls();
        return r;
    }
};

std::vector<std::string> seen_during_move;

int look_at_the_window(sys which, long nth) {
    if (which == sys::renameat2 && nth == 1000) seen_during_move = read_window("Moving contents");
    return 0;
}

TEST(progress_window, shows_a_long_move_and_goes_with_it) {
    ASSERT_EQ(posix::dialog_face(), posix::face::desktop) << "the desktop face does not serve here: no display, or no GTK";
    long_move move;
    const shell_result r = move.run(look_at_the_window);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(listing(move.dst).size(), static_cast<std::size_t>(files));

    // Two thirds of the way: the window, its count of the files moved so far, a bar that shows
    // as much, and Cancel.
    ASSERT_EQ(seen_during_move.size(), 4u) << ::testing::PrintToString(seen_during_move);
    EXPECT_EQ(seen_during_move[0], "frame: Moving contents");
    const std::regex bar(R"(progress bar: ([0-9.]+) of 0 to 1)");
    const std::regex count(R"(label: ([0-9]{1,3}) of 1,500 files)");
    std::smatch bar_value, count_value;
    ASSERT_TRUE(std::regex_match(seen_during_move[1], bar_value, bar)) << seen_during_move[1];
    ASSERT_TRUE(std::regex_match(seen_during_move[2], count_value, count)) << seen_during_move[2];
    const int done = std::stoi(count_value[1]);
    EXPECT_GT(done, 900);  // redrawn at least every few dozen files
    EXPECT_LT(done, 1000);
    EXPECT_NEAR(std::stod(bar_value[1]), done / 1500.0, 0.0001);
    EXPECT_EQ(seen_during_move[3], "push button: Cancel");

    // After the move: gone.
    EXPECT_EQ(read_window("Moving contents"), (std::vector<std::string>{"no window"}));
}

constexpr long pressed_at = 500;
const char* press = nullptr;
bool cancel_arrived = false;

// At the chosen rename the user presses Cancel or the close button; the gate then waits until
// the press has reached the program, so that the move stops within the next few entries.
int press_at_the_chosen_file(sys which, long nth) {
    if (which != sys::renameat2 || nth != pressed_at) return 0;
    run_helper(TIVALDE_ANSWER_WINDOW, "Moving contents", press);
    for (int waited = 0; waited < 20000 && !cancel_arrived; ++waited) {
        cancel_arrived = posix::desktop_progress_cancelled();
        usleep(1000);
    }
    return 0;
}

TEST(progress_window, cancel_escape_and_the_close_button_stop_the_move_between_two_files) {
    ASSERT_EQ(posix::dialog_face(), posix::face::desktop) << "the desktop face does not serve here: no display, or no GTK";
    for (const char* how : {"click:Cancel", "close", "Escape"}) {
        SCOPED_TRACE(how);
        posix::forget_run_stop_for_tests();
        long_move move;
        press = how;
        cancel_arrived = false;
        const shell_result r = move.run(press_at_the_chosen_file);
        EXPECT_TRUE(cancel_arrived);
        EXPECT_TRUE(posix::run_stop_asked_in_window());
        EXPECT_FALSE(posix::run_stop_by_signal());
        EXPECT_EQ(r.code, static_cast<int>(ERROR_CANCELLED));
        EXPECT_TRUE(r.aborted);

        // Every file whole, at its source or at its target, never both; the move stopped soon
        // after the press (the window is asked every few renames).
        int moved = 0;
        for (int i = 0; i < files; ++i) {
            const bool at_source = fs::exists(move.src / long_move::name(i));
            const bool at_target = fs::exists(move.dst / long_move::name(i));
            ASSERT_NE(at_source, at_target) << long_move::name(i);
            EXPECT_EQ(read_file(at_source ? move.src / long_move::name(i) : move.dst / long_move::name(i)),
                      long_move::content(i));
            moved += at_target;
        }
        EXPECT_GE(moved, pressed_at);
        EXPECT_LE(moved, pressed_at + 16);
        EXPECT_EQ(read_window("Moving contents"), (std::vector<std::string>{"no window"}));
    }
    posix::forget_run_stop_for_tests();
}

}  // namespace

