// The real program, run whole with its standard output where writing fails: a pipe whose
// reader is gone before the first line, a reader that leaves after three lines (as `| head -3`
// does), and a full disk (/dev/full). Output errors are ignored and change nothing else: the run
// ends normally with the same exit code, the same changes on disk and the same summary box as a
// run whose output is read to the end, and nothing is lost.
//
// The program is the installed form, started as a user starts it: its boxes are drawn on its
// controlling terminal (a pseudo-terminal this test answers on) and its 32-bit program files
// folder is /opt, which the child sees as the sandbox's own (a bind mount in a mount namespace
// of its own), so nothing outside the sandbox is ever read or changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/lost/lost_harness.h"
#include "tests/lost/refused_run.h"

namespace lost {
namespace {

enum class output { read_to_the_end, reader_gone, reader_leaves_after_three_lines, full_disk };

const char* described(output o) {
    switch (o) {
        case output::read_to_the_end: return "output read to the end";
        case output::reader_gone: return "a pipe whose reader is gone";
        case output::reader_leaves_after_three_lines: return "a reader that leaves after three lines";
        case output::full_disk: return "a full disk (/dev/full)";
    }
    return "";
}

struct whole_run {
    bool exited = false;
    int exit_code = -1;
    int signal = 0;
    bool hung = false;
    std::string out;       // what the reader took
    std::string terminal;  // what the program drew on its terminal
};

constexpr int watchdog_seconds = 300;

[[noreturn]] void start_program(const sandbox& sb, const std::string& tty, int out_fd, int err_fd) {
    ::setsid();
    const int terminal = ::open(tty.c_str(), O_RDWR);  // becomes the controlling terminal
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (terminal < 0 || nothing < 0) ::_exit(120);
    ::dup2(nothing, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(sb.program_files.c_str(), "/opt", nullptr, MS_BIND, nullptr) != 0)
        ::_exit(121);
    if (::chdir(sb.cwd.c_str()) != 0) ::_exit(122);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("TIVALDE_DIALOGS", "terminal", 1);
    // As a shell starts it: SIGPIPE at its default, which ends a process that writes to a pipe
    // without a reader unless the process itself says otherwise.
    ::signal(SIGPIPE, SIG_DFL);
    ::execl(TIVALDE_PROGRAM, TIVALDE_PROGRAM, static_cast<char*>(nullptr));
    ::_exit(127);
}

whole_run run_whole_program(const sandbox& sb, output where) {
    whole_run r;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return r;
    const std::string tty = ::ptsname(master);
    // Every box and every clash question takes its first button (OK, Yes); then end of input.
    prompt_typist typist{std::string(200, '\n')};
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return r;
    int out_fd = -1;
    if (where == output::full_disk) {
        out_fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    } else if (::pipe2(out_pipe, O_CLOEXEC) == 0) {
        out_fd = out_pipe[1];
        if (where == output::reader_gone) {
            ::close(out_pipe[0]);
            out_pipe[0] = -1;
        }
    }
    if (out_fd < 0) return r;
    // This test process must not die of the pipes it reads either.
    ::signal(SIGPIPE, SIG_IGN);
    const pid_t pid = ::fork();
    if (pid == 0) start_program(sb, tty, out_fd, err_pipe[1]);
    ::close(out_fd);
    ::close(err_pipe[1]);
    std::string err;
    int lines_read = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(watchdog_seconds);
    bool err_open = true;
    for (;;) {
        pollfd fds[3] = {{err_pipe[0], POLLIN, 0}, {master, POLLIN, 0}, {out_pipe[0], POLLIN, 0}};
        ::poll(fds, out_pipe[0] >= 0 ? 3 : 2, 200);
        char buf[4096];
        if (fds[1].revents & POLLIN) {
            for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) r.terminal.append(buf, static_cast<std::size_t>(n));
            typist.answer_new_prompts(master, r.terminal);
        }
        if (out_pipe[0] >= 0 && (fds[2].revents & (POLLIN | POLLHUP))) {
            // One byte at a time, so that the reader leaves exactly after its third line.
            const ssize_t n = ::read(out_pipe[0], buf, where == output::reader_leaves_after_three_lines ? 1 : sizeof buf);
            if (n > 0) r.out.append(buf, static_cast<std::size_t>(n));
            if (n > 0 && where == output::reader_leaves_after_three_lines && buf[0] == '\n' && ++lines_read == 3) {
                ::close(out_pipe[0]);
                out_pipe[0] = -1;
            }
            if (n == 0) {
                ::close(out_pipe[0]);
                out_pipe[0] = -1;
            }
        }
        if (err_open && (fds[0].revents & (POLLIN | POLLHUP))) {
            const ssize_t n = ::read(err_pipe[0], buf, sizeof buf);
            if (n <= 0) err_open = false;
            else err.append(buf, static_cast<std::size_t>(n));
        }
        int status = 0;
        // Once the program is gone, what it wrote is read to the end (or to the reader's third line).
        const bool unread = out_pipe[0] >= 0 && (fds[2].revents & (POLLIN | POLLHUP));
        const pid_t done = unread ? 0 : ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) r.terminal.append(buf, static_cast<std::size_t>(n));
            if (WIFEXITED(status)) {
                r.exited = true;
                r.exit_code = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                r.signal = WTERMSIG(status);
            }
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            r.hung = true;
            break;
        }
    }
    if (out_pipe[0] >= 0) ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    ::close(master);
    ::signal(SIGPIPE, SIG_DFL);
    return r;
}

std::string without_root(std::string text, const sandbox& sb) {
    for (std::size_t p; (p = text.find(sb.root)) != std::string::npos;) text.replace(p, sb.root.size(), "<root>");
    return text;
}

// The last box the program drew, with the sandbox's folder taken out; empty when there is none.
std::string last_box(const whole_run& r, const sandbox& sb) {
    const std::size_t at = r.terminal.rfind("== Tivalde Cleanup Tool");
    return at == std::string::npos ? "" : without_root(r.terminal.substr(at), sb);
}

std::string first_lines(const std::string& text, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n && at != std::string::npos; ++i) {
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? text : text.substr(0, at);
}

run_choice profile(std::uint64_t seed) {
    run_choice c;
    c.seed = seed;
    c.rich = true;
    c.answers = answering::always_yes;
    c.clash_answer = 'y';
    c.own_file_system = true;
    return c;
}

TEST(HostileOutput, OutputThatCannotBeWrittenChangesNothingElse) {
    if (!private_mounts()) GTEST_SKIP() << "needs root for a mount namespace in which /opt is the sandbox's own";
    if (::access("/opt", F_OK) != 0) GTEST_SKIP() << "no /opt to put the sandbox's program files folder at";
    const bool keep = env_number("TIVALDE_LOST_KEEP", 0) != 0;
    const std::uint64_t first = base_seed();
    const long profiles = env_number("TIVALDE_LOST_PROFILES", 2) + 1;
    long runs = 0, summaries = 0;
    for (long k = 0; k < profiles; ++k) {
        const run_choice c = profile(first + static_cast<std::uint64_t>(k));
        prepared ref_world = prepare(c);
        if (refused(c, ref_world)) continue;
        const whole_run ref = run_whole_program(ref_world.sb, output::read_to_the_end);
        const world ref_after = observe(ref_world.sb);
        const conservation_result ref_kept =
            check_conservation(ref_world.sb, ref_world.before, ref_after, plan_moves(ref_world.sb.bases()), true);
        const std::set<std::string> ref_displaced = displaced(ref_kept, ref_world.sb);
        const std::string ref_box = last_box(ref, ref_world.sb);
        const std::string ref_lines = without_root(first_lines(ref.out, 3), ref_world.sb);
        std::vector<std::string> ref_problems = ref_kept.problems;
        if (!ref.exited) ref_problems.push_back("the run with its output read did not end normally");
        if (ref_box.find("Have a nice yay!") == std::string::npos)
            ref_problems.push_back("the run with its output read showed no summary box");
        if (!ref_problems.empty()) ADD_FAILURE() << report(c, ref_world, "output read to the end", ref_problems);
        if (ref_problems.empty() || !keep) remove_sandbox(ref_world.sb);
        ++runs;
        summaries += ref_problems.empty();

        for (const output where : {output::reader_gone, output::reader_leaves_after_three_lines, output::full_disk}) {
            prepared p = prepare(c);
            if (refused(c, p)) continue;
            const whole_run r = run_whole_program(p.sb, where);
            const world after = observe(p.sb);
            const conservation_result kept =
                check_conservation(p.sb, p.before, after, plan_moves(p.sb.bases()), true);
            std::vector<std::string> problems = kept.problems;
            if (r.hung) problems.push_back("the run hung and was killed");
            if (!r.exited && !r.hung) problems.push_back("the run was ended by signal " + std::to_string(r.signal));
            if (r.exited && r.exit_code != ref.exit_code)
                problems.push_back("exit code " + std::to_string(r.exit_code) + ", with its output read " +
                                   std::to_string(ref.exit_code));
            const std::string box = last_box(r, p.sb);
            if (box != ref_box) problems.push_back("its last box differs from the run with its output read:\n" + box);
            if (displaced(kept, p.sb) != ref_displaced)
                problems.push_back("it moved or trashed other items than the run with its output read");
            if (where == output::reader_leaves_after_three_lines && without_root(r.out, p.sb) != ref_lines)
                problems.push_back("the reader took \"" + without_root(r.out, p.sb) + "\", not the first three lines \"" +
                                   ref_lines + "\"");
            if (!problems.empty()) ADD_FAILURE() << report(c, p, described(where), problems);
            if (problems.empty() || !keep) remove_sandbox(p.sb);
            ++runs;
            summaries += problems.empty();
        }
    }
    std::printf("hostile output: %ld whole runs of the program, %ld ended as the run with its output read\n", runs,
                summaries);
}

}  // namespace
}  // namespace lost
