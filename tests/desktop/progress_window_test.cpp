// The progress window of a long move in the desktop face, read as a screen reader reads it while
// the move runs: titled with the move's progress title, a bar, "1,234 of 20,000 files"; it stays
// when its close button is pressed, and goes when the move ends. Runs on a display with the accessibility bus (desktop_e2e.py session).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/dialog_face.h"
#include "platform/posix/gtk_library.h"
#include "platform/posix/syscalls.h"
#include "tests/posix/advancing_clock.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace {

using posix::sys;

// Runs a helper script while GTK keeps answering it: the program has no main loop, and the
// helper's questions and clicks are served only while GTK runs. What the helper printed.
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
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    const posix::gtk_library* gtk = posix::gtk_on_display();
    std::string text;
    int status = 0;
    for (int rounds = 0; rounds < 30000; ++rounds) {  // about a minute at most
        if (gtk) posix::gtk_pump(*gtk);
        char buf[512];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
        if (waitpid(child, &status, WNOHANG) == child) break;
        usleep(2000);
    }
    char buf[512];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What a screen reader finds of this process's window of that title.
std::vector<std::string> read_window(const char* title) {
    return run_helper(TIVALDE_READ_WINDOW, std::to_string(getpid()), title);
}

std::vector<std::string> seen_during_move;

int look_at_the_window(sys which, long nth) {
    if (which != sys::renameat2) return 0;
    // A third of the way: the user presses the window's close button. A move cannot stop half
    // done, so the window stays.
    if (nth == 500) run_helper(TIVALDE_ANSWER_WINDOW, "Moving contents", "close");
    if (nth == 1000) seen_during_move = read_window("Moving contents");
    return 0;
}

TEST(progress_window, shows_a_long_move_and_goes_with_it) {
    sandbox box;
    ASSERT_NE(posix::desktop_face(), nullptr) << "the desktop face does not serve here: no display, or no GTK";
    const fs::path src = box.root / "Documents" / "Tivalde" / "Lark" / "Sound Banks";
    const fs::path dst = box.root / "Documents" / "Tivalde" / "Sound Banks";
    const int files = 1500;
    for (int i = 0; i < files; ++i) write_file(src / ("s" + std::to_string(i) + ".wav"), "x");

    use_advancing_clock();
    posix::set_syscall_gate(look_at_the_window);
    const shell_result r = shell_move(wide_path(src) + u"\\*.*", wide_path(dst));
    posix::reset_syscall_faults();
    posix::reset_syscalls();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(listing(dst).size(), static_cast<std::size_t>(files));

    // Halfway: the window, its count of the files moved so far, and a bar that shows as much.
    ASSERT_EQ(seen_during_move.size(), 3u) << ::testing::PrintToString(seen_during_move);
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

    // After the move: gone.
    EXPECT_EQ(read_window("Moving contents"), (std::vector<std::string>{"no window"}));
}

}  // namespace
