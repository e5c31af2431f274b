// The built program, run as a user runs it: on a terminal (a pseudo-terminal here), reading its
// dialogs and typing the answers, in a throwaway home.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/box_texts.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf_text.h"
#include "tests/support/terminal_prompts.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace fs = std::filesystem;

namespace {

// The build tree's program, or the one TIVALDE_PROGRAM names (the package tests run these cases
// on the program unpacked from the .deb).
const char* const program = std::getenv("TIVALDE_PROGRAM") ? std::getenv("TIVALDE_PROGRAM") : TIVALDE_PROGRAM;
const char* const scratch_prefix = "tivalde-e2e-";

// How long a test waits for a text or for the program's end: a stuck program is given up on
// after a generous while, so that the suite cannot hang.
constexpr auto patience = std::chrono::seconds(60);

// The program's exit code, -1 when a signal ended it. One that has not ended by the deadline is
// killed, and the test fails.
int wait_exit(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0) {
            ADD_FAILURE() << "the program could not be waited for: " << strerror(errno);
            return -1;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the program did not end, and was killed";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        poll(nullptr, 0, 20);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child, before the program starts: the stop signals at their default and none blocked, as
// an interactive shell starts a program, whatever the test runner ignores (a `&` job of a
// script starts with SIGINT ignored, and the program keeps an ignored signal ignored).
void default_signals() {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Everything below `top` except the trash.
std::vector<std::string> tree(const fs::path& top) { return listing(top, fs::path(".local/share/Trash")); }

struct home_folder {
    fs::path root, home;
    home_folder() {
        root = make_temp_folder(fs::temp_directory_path(), scratch_prefix);
        if (root.empty()) {
            // Going on would run the program with a home in the working folder.
            std::fprintf(stderr, "no temporary folder could be made\n");
            std::abort();
        }
        home = root / "home";
        fs::create_directories(home);
    }
    ~home_folder() {
        if (!remove_temp_folder(root, fs::temp_directory_path(), scratch_prefix))
            ADD_FAILURE() << "could not remove " << root;
    }
    fs::path docs() const { return home / "Documents"; }
    fs::path local() const { return home / ".local" / "share"; }
    fs::path trash() const { return local() / "Trash"; }
    std::vector<std::string> environment() const {
        return {"HOME=" + home.string(),
                "XDG_DATA_HOME=" + local().string(),
                "XDG_CONFIG_HOME=" + (home / ".config").string(),
                "XDG_CACHE_HOME=" + (home / ".cache").string(),
                "XDG_STATE_HOME=" + (home / ".local" / "state").string(),
                "PATH=/usr/bin:/bin",
                "LANG=C.UTF-8",
                "TERM=dumb",
                "TZ=UTC"};
    }
    // An old-beta profile: both editions' data, sound banks, the first 0.9.4 beta's files.
    void old_profile() const {
        write_file(docs() / "Tivalde" / "Lark Beta" / "Database" / "history-1.db", "lark db");
        write_file(docs() / "Tivalde" / "Summit Beta" / "Database" / "user-1.db", "summit db");
        write_file(docs() / "Tivalde" / "Lark" / "Sound Banks" / "Kick.wav", "kick");
        write_file(docs() / "Tivalde Beta" / "Summit" / "0.9" / "0.9.4" / "settings-1.json", "settings");
        write_file(docs() / "Tivalde Beta" / "Summit" / "0.9" / "user-1.db", "first beta db");
        write_file(local() / "Kelvor" / "Tivalde" / "Lark" / "settings.json", "lark app");
        write_file(local() / "Kelvor" / "Tivalde" / "Summit Beta" / "cache.bin", "summit app");
        write_file(local() / "Kelvor" / "Tivalde" / "Crash Dumps" / "1.dmp", "dump");
    }
};

// In a child: becomes the program, with `env` as its whole environment (127 when it cannot).
[[noreturn]] void exec_program(std::vector<std::string>& env) {
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program), nullptr};
    execve(program, argv, envp.data());
    _exit(127);
}

// One dialog of a run as a user meets it: the text to wait for, then the keys to type once it
// shows, "" for Enter (none: only wait, for a dialog shown in more than one piece).
struct dialog_step {
    std::string shown;
    const char* typed = nullptr;
};

// Runs the program on a pseudo-terminal, its diagnostic streams going to files.
struct terminal_run {
    pid_t pid = -1;
    int master = -1;
    std::string screen;
    std::size_t seen = 0;
    fs::path out_file, err_file;

    // The diagnostic files go to `files`, by default the home's scratch folder; `columns` is
    // the width the terminal reports, 0 for none.
    terminal_run(const home_folder& h, const std::function<void()>& in_child = {}, const fs::path& files = {},
                 unsigned short columns = 0) {
        out_file = (files.empty() ? h.root : files) / "stdout.txt";
        err_file = (files.empty() ? h.root : files) / "stderr.txt";
        std::vector<std::string> env = h.environment();
        struct winsize size {};
        size.ws_row = 24;
        size.ws_col = columns;
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            default_signals();
            if (in_child) in_child();
            exec_program(env);
        }
    }
    // A test that stopped early leaves no program behind, waiting on a terminal no one reads.
    ~terminal_run() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(master);
    }
    terminal_run(const terminal_run&) = delete;
    terminal_run& operator=(const terminal_run&) = delete;

    // Reads the terminal until `text` appears after what was already seen. A stuck program is
    // given up on after a generous while, so the suite cannot hang.
    bool wait_for(const std::string& text) {
        for (const auto deadline = std::chrono::steady_clock::now() + patience;
             std::chrono::steady_clock::now() < deadline;) {
            const std::size_t at = screen.find(text, seen);
            if (at != std::string::npos) {
                seen = at + text.size();
                return true;
            }
            struct pollfd p {master, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return false;
            screen.append(buf, static_cast<std::size_t>(n));
        }
        return false;
    }

    // Waits for each step's text in turn and types its answer; fails, showing the screen, at the
    // first text that never comes.
    ::testing::AssertionResult answer(const std::vector<dialog_step>& steps) {
        for (const dialog_step& step : steps) {
            if (!wait_for(step.shown))
                return ::testing::AssertionFailure() << "never shown: " << step.shown << "\nscreen:\n" << screen;
            if (step.typed) type(step.typed);
        }
        return ::testing::AssertionSuccess();
    }

    void type(const std::string& keys) {
        const std::string bytes = keys.empty() ? "\r" : keys;  // Enter sends a carriage return
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int exit_code() {
        while (wait_for("\x01never\x01")) {
        }
        close(master);
        const int code = wait_exit(pid);
        pid = -1;
        return code;
    }
};

// The welcome box names the Trash, the Linux build's bin.
const std::string welcome_prompt = "(i) " + utf8(std::u16string(expected::trash_welcome_text)) + "\r\n[O]K / [C]ancel: ";
const char question_prompt[] = "[Y]es / [N]o / [C]ancel: ";

// The summary box as the terminal shows it, with its OK prompt.
std::string summary_prompt(const std::vector<std::u16string_view>& lines) {
    return "(i) " + utf8(expected::summary_text(lines)) + "\r\n[O]K: ";
}

// What a full cleanup meets besides the profile. A failed write of its diagnostic lines (a
// reader gone, a full disk) or a settings file that is not a file must not change what it does.
struct full_run_case {
    const char* label;
    void (*redirect_stdout)();  // run in the child; null: the file the run's lines are read from
    void (*prepare)(const home_folder& h);  // null: nothing
};

void stdout_to_pipe_without_reader() {
    int p[2];
    if (pipe(p) != 0) _exit(125);
    close(p[0]);
    dup2(p[1], 1);
    close(p[1]);
}

void stdout_to_full_disk() {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0) _exit(125);
    dup2(full, 1);
    close(full);
}

void settings_file_a_fifo(const home_folder& h) {
    fs::create_directories(h.home / ".config");
    ASSERT_EQ(mkfifo((h.home / ".config" / "user-dirs.dirs").c_str(), 0600), 0);
}

const full_run_case full_run_cases[] = {
    {"standard output a file", nullptr, nullptr},
    {"standard output a pipe whose reader is gone", stdout_to_pipe_without_reader, nullptr},
    {"standard output on a full disk", stdout_to_full_disk, nullptr},
    {"user-dirs.dirs a FIFO", nullptr, settings_file_a_fifo},
};

TEST(e2e, a_full_cleanup) {
    for (const full_run_case& c : full_run_cases) {
        SCOPED_TRACE(c.label);
        home_folder h;
        h.old_profile();
        if (c.prepare) c.prepare(h);
        terminal_run run(h, c.redirect_stdout);
        ASSERT_TRUE(run.answer({
            {welcome_prompt, ""},
            {"(x) Will you still be using Tivalde Lark (not Summit)"},
            {question_prompt, "n"},
            {"(x) Will you still be using Tivalde Summit 0.9.3"},
            {question_prompt, "N"},
            {"(x) Content in one or more old Sound Banks folders was detected."},
            {question_prompt, "yes"},
            {summary_prompt({u"Empty Tivalde documents folders removed", u"Empty folders removed",
                             u"First Summit Beta 0.9.4 data removed", u"First Summit Beta 0.9.4 settings moved",
                             u"First Summit Beta 0.9.4 user database moved", u"Old Tivalde Beta crash dumps removed",
                             u"Old Tivalde Lark application data removed", u"Old Tivalde Lark database removed",
                             u"Old Tivalde Summit Beta application data removed",
                             u"Old Tivalde Summit Beta database removed", u"Tivalde Lark Sound Banks moved"}),
             ""},
        }));
        EXPECT_EQ(run.exit_code(), 0);

        if (!c.redirect_stdout) {
            const std::string d = h.docs().string() + "\\", l = h.local().string() + "\\";
            const std::string out = read_file(run.out_file);
            EXPECT_EQ(out.substr(0, out.find('\n') + 1), "Force delete dir: " + d + "Tivalde\\Lark Beta\\Database\n");
            EXPECT_NE(out.find("Move: " + d + "Tivalde Beta\\Summit\\0.9\\user-1.db -> " + d +
                               "Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db\n"),
                      std::string::npos)
                << out;
        }
        EXPECT_EQ(read_file(run.err_file), "");
        std::vector<std::string> after = tree(h.home);
        std::erase(after, ".config/");
        std::erase(after, ".config/user-dirs.dirs");
        EXPECT_EQ(after,
                  (std::vector<std::string>{
                      ".local/", ".local/share/", ".local/share/Kelvor/", ".local/share/Kelvor/Tivalde/", "Documents/",
                      "Documents/Tivalde/", "Documents/Tivalde/Lark/", "Documents/Tivalde/Sound Banks/",
                      "Documents/Tivalde/Sound Banks/Kick.wav", "Documents/Tivalde/Summit Beta/",
                      "Documents/Tivalde/Summit Beta/Databases/", "Documents/Tivalde/Summit Beta/Databases/0.9/",
                      "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db", "Documents/Tivalde/Summit Beta/Settings/",
                      "Documents/Tivalde/Summit Beta/Settings/0.9.4/",
                      "Documents/Tivalde/Summit Beta/Settings/0.9.4/settings-1.json"}));
        EXPECT_EQ(read_file(h.docs() / "Tivalde" / "Summit Beta" / "Databases" / "0.9" / "user-1.db"), "first beta db");
        EXPECT_EQ(read_file(h.trash() / "files" / "Database" / "history-1.db"), "lark db");
        std::size_t infos = 0;
        for (const auto& e : fs::directory_iterator(h.trash() / "info")) {
            ++infos;
            EXPECT_TRUE(fs::exists(fs::symlink_status(h.trash() / "files" / e.path().stem())));
        }
        EXPECT_EQ(infos, 10u);
    }
}

// Runs that must leave the home as it was: nothing moved, no trash made.
struct unchanged_home_case {
    const char* label;
    void (*prepare)(const home_folder& h);
    std::vector<dialog_step> dialogs;
    int exit_code;
    std::string err;  // the standard error's bytes; standard output stays empty
};

void old_profile(const home_folder& h) { h.old_profile(); }

// A Documents folder whose name holds a backslash cannot be addressed (the program reads the
// backslash as a separator, and "Docs\Work" would be the folder Work in Docs): its lookup
// fails, the run says so on standard error and leaves that folder alone.
void documents_named_with_a_backslash(const home_folder& h) {
    write_file(h.home / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\\\\Work\"\n");
    write_file(h.home / "Docs" / "Work" / "Tivalde" / "Lark Beta" / "Database" / "history-1.db", "someone's db");
    fs::create_directories(h.home / "Docs\\Work");
}

TEST(e2e, runs_that_leave_the_home_as_it_was) {
    const unchanged_home_case cases[] = {
        {"cancel at the welcome box",
         old_profile,
         {{"== Tivalde Cleanup Tool 0.9.4 ==\r\n"}, {welcome_prompt, "c"}},
         1,
         ""},
        {"a Documents folder holding a backslash",
         documents_named_with_a_backslash,
         {{welcome_prompt, ""},
          {question_prompt, "n"},
          {question_prompt, "n"},
          {summary_prompt({}), ""}},
         0,
         "Known path 'FOLDERID_Documents' could not be resolved, code -2147467259\n"},
    };
    for (const unchanged_home_case& c : cases) {
        SCOPED_TRACE(c.label);
        home_folder h;
        c.prepare(h);
        const std::vector<std::string> before = tree(h.home);
        terminal_run run(h);
        ASSERT_TRUE(run.answer(c.dialogs));
        EXPECT_EQ(run.exit_code(), c.exit_code);
        EXPECT_EQ(read_file(run.err_file), c.err);
        EXPECT_EQ(read_file(run.out_file), "");
        EXPECT_EQ(tree(h.home), before);
        EXPECT_FALSE(fs::exists(h.trash()));
    }
}

// On a terminal 80 columns wide the text breaks between words; the answer's label follows the
// prompt, and the "es" of a "yes" typed at the welcome box answers nothing after it.
TEST(e2e, the_dialogs_fit_the_terminal) {
    home_folder h;
    h.old_profile();
    const std::vector<std::string> before = tree(h.home);
    terminal_run run(h, {}, {}, 80);
    ASSERT_TRUE(run.answer({{"This tool will never delete samples created by Tivalde, in case you're still\r\n"
                             "using them in projects.\r\n[O]K / [C]ancel: ",
                             "oyes"},
                            {"OK\r\n== Tivalde Cleanup Tool 0.9.4 ==\r\n(x) Will you still be using Tivalde Lark (not "
                             "Summit) 0.9.3 (or earlier) with\r\nyour existing data?\r\n"},
                            {question_prompt, "c"},
                            {"Cancel\r\n"}}));
    EXPECT_EQ(run.exit_code(), 1);
    EXPECT_EQ(prompt_count(run.screen), 2) << run.screen;
    EXPECT_EQ(tree(h.home), before);
}

TEST(e2e, a_kept_edition_stays) {
    home_folder h;
    h.old_profile();
    terminal_run run(h);
    ASSERT_TRUE(run.answer({{welcome_prompt, "o"},
                            {question_prompt, "y"},
                            {question_prompt, "n"},
                            {"(x) Content in one or more old Sound Banks folders"},
                            {question_prompt, "\x1b"},  // Esc: Cancel
                            {"Cancel\r\n"}}));
    EXPECT_EQ(run.exit_code(), 1);
    EXPECT_FALSE(fs::exists(h.trash()));

    terminal_run again(h);
    ASSERT_TRUE(again.answer(
        {{welcome_prompt, ""}, {question_prompt, "y"}, {question_prompt, "n"}, {question_prompt, "n"}, {"[O]K: ", ""}}));
    EXPECT_EQ(again.exit_code(), 0);
    EXPECT_EQ(read_file(h.docs() / "Tivalde" / "Lark Beta" / "Database" / "history-1.db"), "lark db");
    EXPECT_EQ(read_file(h.local() / "Kelvor" / "Tivalde" / "Lark" / "settings.json"), "lark app");
    EXPECT_EQ(read_file(h.docs() / "Tivalde" / "Lark" / "Sound Banks" / "Kick.wav"), "kick");
    EXPECT_FALSE(fs::exists(h.docs() / "Tivalde" / "Summit Beta" / "Database"));
    EXPECT_EQ(read_file(h.trash() / "files" / "Database" / "user-1.db"), "summit db");
}

TEST(e2e, an_installed_beta_below_opt_is_only_warned_about) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the run a private /opt (a tmpfs in its own mount namespace)";
    home_folder h;
    h.old_profile();
    terminal_run run(h, [] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/opt", "tmpfs", 0, "size=1m") != 0)
            _exit(126);
        fs::create_directories("/opt/Kelvor/Tivalde Lark Beta");
        std::ofstream("/opt/Kelvor/Tivalde Lark Beta/Tivalde.exe") << "MZ";
    });
    ASSERT_TRUE(run.answer({{welcome_prompt, ""},
                            {"(!) An old Tivalde Lark Beta (0.9.3 or earlier) is still installed on this system, "
                             "which we'll ignore now.\r\nYou can re-run this tool after you uninstalled it.\r\n[O]K: ",
                             ""},
                            {"(x) Will you still be using Tivalde Summit"},
                            {question_prompt, "n"},
                            {question_prompt, "n"},
                            {utf8(std::u16string(expected::summary_end)) + "\r\n[O]K: ", ""}}));
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.screen.find("Tivalde Lark (not Summit)"), std::string::npos);
    EXPECT_EQ(read_file(h.docs() / "Tivalde" / "Lark Beta" / "Database" / "history-1.db"), "lark db");
    EXPECT_FALSE(fs::exists("/opt/Kelvor/Tivalde Lark Beta"));  // the private /opt went with the run
}

// Ctrl-C, a plain kill and a closed terminal end the run at its next safe point: exit code 1, no
// summary, nothing changed when it came before any step. A second signal of the same kind does
// not kill it either. The answers are typed only while the run still asks.
TEST(e2e, a_caught_signal_ends_the_run_without_a_summary) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        home_folder h;
        h.old_profile();
        const std::vector<std::string> before = tree(h.home);
        terminal_run run(h);
        ASSERT_TRUE(run.answer({{welcome_prompt}}));
        kill(run.pid, sig);
        kill(run.pid, sig);
        run.type("");
        for (const char* answer : {"n", "n", "y"}) {
            if (!run.wait_for(question_prompt)) break;
            run.type(answer);
        }
        EXPECT_EQ(run.exit_code(), 1);
        EXPECT_EQ(run.screen.find("Cleanup summary"), std::string::npos) << run.screen;
        EXPECT_EQ(tree(h.home), before);
        EXPECT_FALSE(fs::exists(h.trash()));
    }
}

// Started with its hang-up signal ignored (as under nohup), a run goes on when its terminal
// closes.
TEST(e2e, an_ignored_hang_up_stays_ignored) {
    home_folder h;
    h.old_profile();
    terminal_run run(h, [] { signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(run.answer({{welcome_prompt}}));
    kill(run.pid, SIGHUP);
    ASSERT_TRUE(run.answer({{"", ""},
                            {question_prompt, "n"},
                            {question_prompt, "n"},
                            {question_prompt, "y"},
                            {"(i) Cleanup summary:"},
                            {"Have a nice yay!\r\n[O]K: ", ""}}));
    EXPECT_EQ(run.exit_code(), 0);
}

// Waits until the file holds `text`, for a generous while at most (a stuck program must not hang
// the suite).
bool file_comes_to_hold(const fs::path& file, const std::string& text) {
    for (int i = 0; i < 600; ++i) {
        if (read_file(file).find(text) != std::string::npos) return true;
        poll(nullptr, 0, 100);
    }
    return false;
}

// A second start over the same home waits, before its welcome box, until the first has ended,
// and says so on its standard error; asked to stop meanwhile, it ends without a box.
TEST(e2e, a_second_start_waits_for_the_first_to_end) {
    home_folder h;
    h.old_profile();
    terminal_run first(h);
    ASSERT_TRUE(first.answer({{welcome_prompt}}));
    const home_folder second_files;  // the second run's diagnostic files only
    terminal_run second(h, {}, second_files.root);
    ASSERT_TRUE(file_comes_to_hold(second.err_file, "waiting for it to end")) << read_file(second.err_file);
    // Whatever the second run drew so far holds no welcome box.
    struct pollfd p {second.master, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        char buf[4096];
        const ssize_t n = read(second.master, buf, sizeof buf);
        if (n <= 0) break;
        second.screen.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(second.screen.find("Welcome"), std::string::npos) << second.screen;
    // A third, asked to stop while it waits, ends there.
    const home_folder third_files;
    terminal_run third(h, {}, third_files.root);
    ASSERT_TRUE(file_comes_to_hold(third.err_file, "waiting for it to end")) << read_file(third.err_file);
    kill(third.pid, SIGTERM);
    EXPECT_EQ(third.exit_code(), 1);
    EXPECT_EQ(third.screen.find("Welcome"), std::string::npos) << third.screen;
    first.type("c");
    EXPECT_EQ(first.exit_code(), 1);
    ASSERT_TRUE(second.answer({{welcome_prompt, "c"}}));
    EXPECT_EQ(second.exit_code(), 1);
}

// Whether the process comes to sit in a write(2), for a generous while at most.
bool comes_to_block_in_write(pid_t pid) {
    for (int i = 0; i < 300; ++i) {
        std::ifstream entry("/proc/" + std::to_string(pid) + "/syscall");
        long number = -1;
        if (entry >> number && number == SYS_write) return true;
        poll(nullptr, 0, 20);
    }
    return false;
}

// The exit code once the process ends within a generous while; -1 after that, when it is
// killed (a run that waits for ever must not hang the suite).
int exit_code_within(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        poll(nullptr, 0, 100);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// A stop that comes while a second start writes that it waits (its standard error a full pipe,
// so that the line takes as long as the reader takes) ends that start at once, as a stop during
// the wait does: exit code 1, no box.
TEST(e2e, a_stop_while_a_second_start_says_it_waits_ends_it) {
    home_folder h;
    h.old_profile();
    // The first run, as far as the lock goes.
    const int first = open(h.home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string filler(4096, 'x');
    while (write(err[1], filler.data(), filler.size()) > 0) {
    }
    ASSERT_EQ(fcntl(err[1], F_SETFL, 0), 0);  // the program's writes block
    terminal_run second(h, [&] { dup2(err[1], 2); });
    close(err[1]);
    ASSERT_TRUE(comes_to_block_in_write(second.pid));
    kill(second.pid, SIGTERM);
    for (char buf[4096]; read(err[0], buf, sizeof buf) > 0;) {
    }
    EXPECT_EQ(exit_code_within(second.pid), 1);
    for (struct pollfd p {second.master, POLLIN, 0}; poll(&p, 1, 0) > 0;) {
        char buf[4096];
        const ssize_t n = read(second.master, buf, sizeof buf);
        if (n <= 0) break;
        second.screen.append(buf, static_cast<std::size_t>(n));
    }
    close(second.master);
    close(err[0]);
    close(first);
    EXPECT_EQ(second.screen.find("Welcome"), std::string::npos) << second.screen;
}

TEST(e2e, without_a_controlling_terminal_it_ends_at_the_welcome_box) {
    home_folder h;
    h.old_profile();
    const std::vector<std::string> before = tree(h.home);
    std::vector<std::string> env = h.environment();
    const fs::path out_file = h.root / "stdout.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // a new session: no controlling terminal
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        default_signals();
        exec_program(env);
    }
    EXPECT_EQ(wait_exit(pid), 1);
    EXPECT_EQ(tree(h.home), before);
    EXPECT_EQ(read_file(out_file), "");
}

}  // namespace
