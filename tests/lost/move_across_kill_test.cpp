// A move across file systems killed at random points, then run again; and a move of a file that
// a writer keeps appending to. Each runs with the unnamed copies the kernel offers (O_TMPFILE)
// and as on a file system without them, where copies take temporary names. Judged from outside
// by conservation of every file: after the second run the target holds the moved files and
// nothing else, and an appended byte is never lost.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>

#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/dialogs/terminal.h"
#include "fileops/shell_ops.h"
#include "platform/win32_api.h"
#include "tests/lost/conservation.h"
#include "tests/lost/lost_harness.h"
#include "tests/lost/text_forms.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"

namespace lost {
namespace {

struct move_run {
    bool exited = false;
    int signal = 0;
    int result = -1;
    long calls = 0;  // system calls of the layer, clock reads not counted
};

struct child_setup {
    bool without_tmpfile = false;
    long abort_at = 0;  // 0: run to the end
    // A writer to wait for: before each call that copies bytes, the child says so on
    // `copying` and waits until the writer has appended, on `appended`. -1: none.
    int copying = -1;
    int appended = -1;
    // Clashes asked in a box that no one can answer (there is no terminal), not answered Yes.
    bool unanswered = false;
};

long child_calls = 0;
child_setup child;

bool copies_bytes(posix::sys which) {
    return which == posix::sys::copy_file_range || which == posix::sys::sendfile || which == posix::sys::read;
}

int count_and_kill(posix::sys which, long) {
    if (!posix::is_real_call(which)) return 0;
    if (++child_calls == child.abort_at) std::abort();
    if (child.copying >= 0 && copies_bytes(which)) {
        char c = 'c';
        if (::write(child.copying, &c, 1) == 1) {
            [[maybe_unused]] const ssize_t n = ::read(child.appended, &c, 1);
        }
    }
    return 0;
}

// The layer's FO_MOVE in a child, which aborts at its N-th system call when asked to.
move_run run_move(const std::string& from_folder, const std::string& to_folder, const child_setup& setup) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        ::setsid();
        posix::set_terminal_path_for_tests("/nonexistent/terminal");
        if (setup.without_tmpfile) posix::fail_syscall(posix::sys::open_tmpfile, 1, EOPNOTSUPP, true);
        child = setup;
        posix::set_syscall_gate(count_and_kill);
        // The sound-bank move's flags, with Yes to every clash unless it runs unanswered: a second
        // run meets, as a clash, a file that a killed run placed but could not yet remove.
        const unsigned short flags = setup.unanswered ? move_flags : move_flags | FOF_NOCONFIRMATION;
        const shell_result moved = shell_move(utf16(from_folder) + u"\\*.*", utf16(to_folder), flags);
        const long result[2] = {moved.code, child_calls};
        [[maybe_unused]] const ssize_t n = ::write(report[1], result, sizeof result);
        ::_exit(0);
    }
    ::close(report[1]);
    long result[2] = {-1, 0};
    const ssize_t got = ::read(report[0], result, sizeof result);
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    move_run r;
    r.exited = WIFEXITED(status) && got == static_cast<ssize_t>(sizeof result);
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.result = static_cast<int>(result[0]);
    r.calls = result[1];
    return r;
}

const char* variant_name(bool without_tmpfile) {
    return without_tmpfile ? "temporary names (no O_TMPFILE)" : "unnamed copies (O_TMPFILE)";
}

struct move_world {
    sandbox sb;
    std::string from, to;
    world before;
};

// `files` files of a few KiB in an old Sound Banks folder, the target on a tmpfs of its own.
bool build_world(move_world& w, std::uint64_t seed, int files = 300) {
    std::mt19937_64 rng(seed);
    w.sb = make_sandbox(rng);
    if (w.sb.root.empty()) return false;
    w.from = w.sb.documents + "/Tivalde/Lark/Sound Banks";
    w.to = w.sb.documents + "/Tivalde/Sound Banks";
    std::filesystem::create_directories(w.from);
    if (!mount_second_file_system(w.sb, w.to, ::geteuid())) return false;
    std::uniform_int_distribution<int> size(1, 3000);
    for (int i = 0; i < files; ++i) {
        std::string bytes = "bank " + std::to_string(i) + "\n";
        bytes.resize(static_cast<std::size_t>(size(rng)), static_cast<char>('a' + i % 26));
        write_file(w.from + "/bank-" + std::to_string(i) + ".tbank", bytes);
    }
    w.before = observe(w.sb);
    return true;
}

// What is wrong with the target after a run that should have finished: anything in it that is
// not one of the moved files, whole; anything still at the source.
std::vector<std::string> not_just_the_moved_files(const move_world& w, const world& after) {
    std::vector<std::string> problems;
    std::set<std::string> names;
    for (const auto& [path, e] : w.before.items)
        if (parent_of(path) == w.from) names.insert(name_of(path));
    for (const auto& [path, e] : after.items) {
        if (parent_of(path) == w.from) problems.push_back("still at the source: " + path);
        if (parent_of(path) != w.to || is_at_or_below(path, w.to + "/.Trash-" + std::to_string(::geteuid())))
            continue;
        const std::string name = name_of(path);
        const auto original = w.before.items.find(w.from + "/" + name);
        if (!names.count(name) || original == w.before.items.end())
            problems.push_back("in the target, and not a moved file: " + path);
        else if (!same_item(original->second, e))
            problems.push_back("in the target, not whole: " + path);
    }
    return problems;
}

// The move killed at system call `at`, then run again to its end: what is wrong after each.
std::vector<std::string> kill_then_run_again(std::uint64_t seed, int files, child_setup setup, long at) {
    move_world w;
    if (!build_world(w, seed, files)) return {"cannot make the sandbox or mount a tmpfs"};
    std::vector<std::string> problems;
    setup.abort_at = at;
    const move_run killed = run_move(w.from, w.to, setup);
    if (killed.exited || killed.signal != SIGABRT) problems.push_back("the child was not killed");
    const conservation_result k1 = check_conservation(w.sb, w.before, observe(w.sb), {{true, w.from, w.to}}, false, true);
    for (const std::string& p : k1.problems) problems.push_back("after the kill: " + p);
    bool left_at_source = false;
    for (const auto& e : std::filesystem::directory_iterator(w.from)) left_at_source = left_at_source || e.exists();
    setup.abort_at = 0;
    const move_run again = run_move(w.from, w.to, setup);
    // Nothing left to move: a pattern that takes nothing says so.
    const int expected = left_at_source ? 0 : ERROR_FILE_NOT_FOUND;
    if (!again.exited || again.result != expected)
        problems.push_back("the second run returned " + std::to_string(again.result) + ", not " + std::to_string(expected));
    const world after = observe(w.sb);
    const conservation_result k2 = check_conservation(w.sb, w.before, after, {{true, w.from, w.to}}, false, true);
    for (const std::string& p : k2.problems) problems.push_back("after running it again: " + p);
    for (const std::string& p : not_just_the_moved_files(w, after)) problems.push_back("after running it again: " + p);
    remove_sandbox(w.sb);
    return problems;
}

void report_problems(const std::vector<std::string>& problems, long at, long calls, std::uint64_t seed) {
    if (problems.empty()) return;
    std::string text = "killed at system call " + std::to_string(at) + " of " + std::to_string(calls) +
                       " (TIVALDE_LOST_SEED=" + std::to_string(seed) + ")\n";
    for (const std::string& p : problems) text += "  - " + p + "\n";
    ADD_FAILURE() << text;
}

// The system calls of a whole run of the move, checking that it moves everything.
long calls_of_a_whole_run(std::uint64_t seed, int files, const child_setup& setup) {
    move_world clean;
    if (!build_world(clean, seed, files)) {
        ADD_FAILURE() << "cannot make the sandbox or mount a tmpfs";
        return 0;
    }
    const move_run whole = run_move(clean.from, clean.to, setup);
    EXPECT_TRUE(whole.exited);
    EXPECT_EQ(whole.result, 0);
    const std::vector<std::string> done = not_just_the_moved_files(clean, observe(clean.sb));
    EXPECT_TRUE(done.empty()) << done.front();
    remove_sandbox(clean.sb);
    return whole.exited ? whole.calls : 0;
}

TEST(MoveAcrossFileSystemsKilled, ARerunLeavesOnlyTheMovedFilesInTheTarget) {
    if (!private_mounts()) GTEST_SKIP() << "needs root for a private mount namespace and a tmpfs";
    const std::uint64_t seed = base_seed();
    const long kills = env_number("TIVALDE_LOST_KILLS", 12);
    for (const bool without_tmpfile : {false, true}) {
        SCOPED_TRACE(variant_name(without_tmpfile));
        const child_setup setup{without_tmpfile};
        const long calls = calls_of_a_whole_run(seed, 300, setup);
        ASSERT_GT(calls, 0);
        std::mt19937_64 pick_rng(seed ^ static_cast<std::uint64_t>(without_tmpfile));
        std::uniform_int_distribution<long> pick(1, calls);
        for (long k = 0; k < kills; ++k) {
            const long at = pick(pick_rng);
            report_problems(kill_then_run_again(seed, 300, setup, at), at, calls, seed);
        }
    }
}

// Killed at every system call in turn, then run again where no one can answer a clash: a file
// the kill left in both places meets its own whole copy, which ends the move without a
// question, so each file ends in exactly one place. Every TIVALDE_LOST_STRIDE-th call (default
// 1) of a move of TIVALDE_LOST_FILES files (default 6).
TEST(MoveAcrossFileSystemsKilled, ARerunThatNoOneAnswersFinishesWhatAKillLeftInTwoPlaces) {
    if (!private_mounts()) GTEST_SKIP() << "needs root for a private mount namespace and a tmpfs";
    const std::uint64_t seed = base_seed();
    const int files = static_cast<int>(env_number("TIVALDE_LOST_FILES", 6));
    const long stride = std::max(1L, env_number("TIVALDE_LOST_STRIDE", 1));
    for (const bool without_tmpfile : {false, true}) {
        SCOPED_TRACE(variant_name(without_tmpfile));
        child_setup setup{without_tmpfile};
        setup.unanswered = true;
        const long calls = calls_of_a_whole_run(seed, files, setup);
        ASSERT_GT(calls, 0);
        for (long at = 1; at <= calls; at += stride)
            report_problems(kill_then_run_again(seed, files, setup, at), at, calls, seed);
    }
}

// Appends records to a file until told to stop, then says how many bytes it wrote in all. Each
// time the move says it is about to copy bytes, it appends a record at once and says so: so the
// file grows while it is being copied, however the machine schedules the two.
struct appending_writer {
    pid_t pid = -1;
    int stop = -1;      // closed to stop it
    int report = -1;    // the total, when it stops
    int copying = -1;   // the move's end: "about to copy"
    int appended = -1;  // the move's end: "appended"

    appending_writer(const std::string& path) {
        int stop_pipe[2], report_pipe[2], copying_pipe[2], appended_pipe[2];
        if (::pipe2(stop_pipe, O_CLOEXEC) != 0 || ::pipe2(report_pipe, O_CLOEXEC) != 0 ||
            ::pipe2(copying_pipe, O_CLOEXEC) != 0 || ::pipe2(appended_pipe, O_CLOEXEC) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::signal(SIGPIPE, SIG_IGN);  // a move killed while it waits is no reason to stop
            ::close(stop_pipe[1]);
            ::close(report_pipe[0]);
            ::close(copying_pipe[1]);
            ::close(appended_pipe[0]);
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            long total = 0;
            const std::string record(1000, 'w');
            const auto append = [&] {
                if (fd >= 0 && ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size()))
                    total += static_cast<long>(record.size());
            };
            for (;;) {
                pollfd p[2] = {{stop_pipe[0], POLLIN, 0}, {copying_pipe[0], POLLIN, 0}};
                ::poll(p, 2, 0);
                if (p[0].revents) break;
                append();
                if (p[1].revents & POLLIN) {
                    char c;
                    if (::read(copying_pipe[0], &c, 1) == 1) {
                        [[maybe_unused]] const ssize_t n = ::write(appended_pipe[1], &c, 1);
                    }
                } else {
                    ::usleep(100);
                }
            }
            [[maybe_unused]] const ssize_t n = ::write(report_pipe[1], &total, sizeof total);
            ::_exit(0);
        }
        ::close(stop_pipe[0]);
        ::close(report_pipe[1]);
        ::close(copying_pipe[0]);
        ::close(appended_pipe[1]);
        stop = stop_pipe[1];
        report = report_pipe[0];
        copying = copying_pipe[1];
        appended = appended_pipe[0];
    }

    long finish() {
        ::close(stop);
        long total = -1;
        if (::read(report, &total, sizeof total) != static_cast<ssize_t>(sizeof total)) total = -1;
        ::close(report);
        ::close(copying);
        ::close(appended);
        ::waitpid(pid, nullptr, 0);
        return total;
    }
};

// A world with a 'Live Take.wav' of `start_size` bytes that a writer appends to, and a quiet
// file beside it, in an old Sound Banks folder; the target on a tmpfs of its own.
struct appending_world {
    sandbox sb;
    std::string from, to;
};

bool build_appending_world(appending_world& w, std::size_t start_size) {
    std::mt19937_64 rng(23);
    w.sb = make_sandbox(rng);
    if (w.sb.root.empty()) return false;
    w.from = w.sb.documents + "/Tivalde/Lark/Sound Banks";
    w.to = w.sb.documents + "/Tivalde/Sound Banks";
    std::filesystem::create_directories(w.from);
    std::filesystem::create_directories(w.to);
    if (::mount("tmpfs", w.to.c_str(), "tmpfs", 0, "size=160m,mode=0755") != 0) return false;
    w.sb.mounts.push_back(w.to);
    write_file(w.from + "/Live Take.wav", std::string(start_size, 's'));
    write_file(w.from + "/Quiet.wav", "no one writes here");
    return true;
}

// The move run while the writer appends, killed at `abort_at` when not 0; what was appended.
move_run move_while_appending(const appending_world& w, const child_setup& setup, long& appended) {
    appending_writer writer(w.from + "/Live Take.wav");
    if (writer.pid <= 0) return {};
    child_setup with_writer = setup;
    with_writer.copying = writer.copying;
    with_writer.appended = writer.appended;
    const move_run r = run_move(w.from, w.to, with_writer);
    appended = writer.finish();
    return r;
}

TEST(MoveAcrossFileSystemsKilled, AFileAppendedToWhileItIsCopiedStaysWhole) {
    if (!private_mounts()) GTEST_SKIP() << "needs root for a private mount namespace and a tmpfs";
    for (const bool without_tmpfile : {false, true}) {
        SCOPED_TRACE(variant_name(without_tmpfile));
        const std::size_t start_size = 40000000;
        appending_world w;
        ASSERT_TRUE(build_appending_world(w, start_size)) << "cannot make the sandbox or mount a tmpfs";
        long appended = 0;
        const move_run r = move_while_appending(w, {without_tmpfile, 0}, appended);
        ASSERT_TRUE(r.exited);
        ASSERT_GT(appended, 0);
        EXPECT_NE(r.result, 0) << "a move whose source changed must say that it failed";
        std::error_code ec;
        EXPECT_EQ(std::filesystem::file_size(w.from + "/Live Take.wav", ec), start_size + static_cast<std::size_t>(appended))
            << "every byte the writer wrote must be in the file at its source";
        EXPECT_FALSE(std::filesystem::exists(w.to + "/Live Take.wav")) << "the copy must not stay beside it";
        EXPECT_TRUE(std::filesystem::exists(w.to + "/Quiet.wav"));
        EXPECT_FALSE(std::filesystem::exists(w.from + "/Quiet.wav"));
        for (const auto& e : std::filesystem::directory_iterator(w.to, ec))
            EXPECT_NE(e.path().filename().string().rfind(".tivalde-partial-", 0), 0u) << e.path();
        remove_sandbox(w.sb);
    }
}

// The same, killed at each of its system calls in turn: whatever the kill leaves, every byte the
// writer wrote is in the file at its source.
TEST(MoveAcrossFileSystemsKilled, AFileAppendedToStaysWholeWhereverTheMoveIsKilled) {
    if (!private_mounts()) GTEST_SKIP() << "needs root for a private mount namespace and a tmpfs";
    const std::size_t start_size = 4000000;
    for (const bool without_tmpfile : {false, true}) {
        SCOPED_TRACE(variant_name(without_tmpfile));
        appending_world clean;
        ASSERT_TRUE(build_appending_world(clean, start_size)) << "cannot make the sandbox or mount a tmpfs";
        long appended = 0;
        const move_run whole = move_while_appending(clean, {without_tmpfile, 0}, appended);
        ASSERT_TRUE(whole.exited);
        remove_sandbox(clean.sb);
        long kills = 0;
        for (long n = 1; n <= whole.calls; ++n) {
            appending_world w;
            ASSERT_TRUE(build_appending_world(w, start_size));
            const move_run killed = move_while_appending(w, {without_tmpfile, n}, appended);
            kills += !killed.exited && killed.signal == SIGABRT;
            std::error_code ec;
            EXPECT_EQ(std::filesystem::file_size(w.from + "/Live Take.wav", ec), start_size + static_cast<std::size_t>(appended))
                << "killed at system call " << n << " of " << whole.calls;
            remove_sandbox(w.sb);
        }
        EXPECT_GT(kills, 0) << "no kill fired";
    }
}

}  // namespace
}  // namespace lost
