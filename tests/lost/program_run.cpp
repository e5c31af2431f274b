#include "tests/lost/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>

#include "app/session.h"
#include "platform/posix/run/stop_signals.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/dialogs/terminal.h"
#include "tests/lost/child_report.h"
#include "tests/lost/text_forms.h"
#include "tests/posix/byte_fields.h"
#include "tests/posix/disk_call_recorder.h"
#include "tests/support/box_texts.h"
#include "tests/support/recording_platform.h"
#include "tests/support/terminal_prompts.h"

namespace lost {
namespace {

constexpr unsigned nobody = 65534;
// A run that takes longer than this is stuck (a box waiting for input that never comes).
constexpr int watchdog_seconds = 300;

// --- the child's side ----------------------------------------------------------------------

// The calls a fault of the run counts, as the system-call table selects them.
struct selection {
    posix::sys which = posix::sys::count_;
    unsigned is = posix::call_is::real;
};

selection selected(counted_calls counts) {
    switch (counts) {
    case counted_calls::every_call: break;
    case counted_calls::renames: return {posix::sys::count_, posix::call_is::renaming};
    case counted_calls::unlinks: return {posix::sys::unlinkat, posix::call_is::real};
    case counted_calls::stats: return {posix::sys::stat, posix::call_is::real};
    case counted_calls::changes: return {posix::sys::count_, posix::call_is::changing};
    }
    return {};
}

// The run's fault as a rule of the table, counted from here on.
void install_fault(const syscall_fault& fault) {
    posix::reset_syscall_counts();
    if (fault.nth == 0) return;
    const selection s = selected(fault.counts);
    posix::add_syscall_fault(
        {s.which, s.is, fault.nth, fault.onwards, fault.error, fault.abort_process, fault.raise_signal});
}

long calls_counted(const syscall_fault& fault) {
    const selection s = selected(fault.counts);
    return posix::syscall_count_of(s.which, s.is);
}

using power_cut::decode_disk_calls;
using power_cut::encode_disk_calls;
using power_cut::recorded_disk_calls;

void put(std::string& buf, std::uint32_t v) { byte_fields::put_number(buf, v); }
void put(std::string& buf, const std::string& s) { byte_fields::put_text<std::uint32_t>(buf, s); }

[[noreturn]] void child(const sandbox& sb, const run_setup& setup, const std::string& tty, int report) {
    ::setsid();  // no controlling terminal: nothing can reach the developer's own
    if (::chdir(sb.cwd.c_str()) != 0) ::_exit(120);
    if (setup.unprivileged) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(121);
    }
    posix::set_terminal_path_for_tests(tty.c_str());
    posix::install_stop_signals();  // as the program's entry does
    install_fault(setup.fault);
    if (setup.no_disk_sync) posix::syscalls().fsync = [](int) { return 0; };
    if (setup.clock_stands) {
        posix::syscalls().clock_gettime = [](clockid_t clock, struct timespec* tp) {
            if (clock != CLOCK_MONOTONIC) return ::clock_gettime(clock, tp);
            tp->tv_sec = 1;
            tp->tv_nsec = 0;
            return 0;
        };
    }
    if (setup.record_disk_calls) power_cut::record_disk_calls();

    std::string report_bytes;
    if (setup.operation) {
        const std::u16string from = setup.operation->from + std::u16string(2, u'\0');
        const std::u16string to = setup.operation->to + std::u16string(2, u'\0');
        SHFILEOPSTRUCTW op{};
        op.wFunc = setup.operation->function;
        op.pFrom = wide(from);
        op.pTo = setup.operation->to.empty() ? nullptr : wide(to);
        op.fFlags = setup.operation->flags;
        const std::u16string title = u"Moving contents";
        op.lpszProgressTitle = op.wFunc == FO_MOVE ? wide(title) : nullptr;
        posix::reset_syscall_counts();
        const int result = native_platform().SHFileOperationW(&op);
        const long layer_calls = calls_counted(setup.fault);
        posix::reset_syscall_faults();
        put(report_bytes, static_cast<std::uint32_t>(result));
        put(report_bytes, static_cast<std::uint32_t>(op.fAnyOperationsAborted != 0));
        put(report_bytes, static_cast<std::uint32_t>(layer_calls));
        put(report_bytes, encode_disk_calls(recorded_disk_calls()));
        write_all_to(report, report_bytes);
        ::_exit(0);
    }
    rec::install(&native_platform());
    rec::script& s = rec::the_script();
    s.box_answers = setup.box_answers;
    s.folders["FOLDERID_ProgramFilesX86"] = {S_OK, utf16(sb.program_files)};
    s.fail_calls = setup.fail_calls;
    s.fail_from_call = setup.fail_from_call;
    const int code = run_session();
    const long layer_calls = calls_counted(setup.fault);
    posix::reset_syscall_faults();

    put(report_bytes, static_cast<std::uint32_t>(code));
    put(report_bytes, rec::out_bytes());
    put(report_bytes, rec::err_bytes());
    put(report_bytes, static_cast<std::uint32_t>(rec::call_count()));
    put(report_bytes, static_cast<std::uint32_t>(layer_calls));
    put(report_bytes, static_cast<std::uint32_t>(rec::boxes().size() > setup.box_answers.size()));
    put(report_bytes, static_cast<std::uint32_t>(rec::boxes().size()));
    for (const rec::box_call& b : rec::boxes()) {
        put(report_bytes, b.type);
        put(report_bytes, utf8(b.text));
    }
    put(report_bytes, encode_disk_calls(recorded_disk_calls()));
    write_all_to(report, report_bytes);
    ::_exit(code);
}

// --- the parent's side ---------------------------------------------------------------------

// The report's fields: numbers of four bytes, texts after their length.
struct reader {
    byte_fields::taker in;
    bool ok() const { return in.ok; }
    std::uint32_t u32() { return in.number<std::uint32_t>(); }
    std::string str() { return in.text<std::uint32_t>(); }
};

void decode_operation(const std::string& bytes, run_record& r) {
    reader in{{bytes}};
    r.shell_result = static_cast<int>(in.u32());
    r.shell_aborted = in.u32() != 0;
    r.layer_calls = in.u32();
    r.disk_calls = decode_disk_calls(in.str());
}

void decode(const std::string& bytes, run_record& r) {
    reader in{{bytes}};
    in.u32();  // the exit code also comes from waitpid
    r.out = in.str();
    r.err = in.str();
    r.platform_calls = static_cast<int>(in.u32());
    r.layer_calls = in.u32();
    r.unexpected_box = in.u32() != 0;
    const std::uint32_t n = in.u32();
    for (std::uint32_t i = 0; in.ok() && i < n; ++i) {
        shown_box b;
        b.type = in.u32();
        b.text = in.str();
        r.boxes.push_back(b);
    }
    r.disk_calls = decode_disk_calls(in.str());
}

// Ends when nothing is waiting, which takes a non-blocking descriptor; on a blocking one it would
// hold up the caller's loop and its watchdog.
void drain(int fd, std::string& into) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return;
        into.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace

run_record run_program(const sandbox& sb, const run_setup& setup) {
    run_record r;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return r;
    const std::string tty = ::ptsname(master);
    if (setup.unprivileged && ::chown(tty.c_str(), nobody, nobody) != 0) {
        ::close(master);
        return r;
    }
    // Held open so that the terminal lives between boxes. A box beyond the answers gets end of
    // input, so Cancel, rather than waiting.
    const int slave = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    prompt_typist typist{setup.terminal_lines};
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        ::close(master);
        ::close(slave);
        return r;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        child(sb, setup, tty, pipe_fds[1]);
    }
    ::close(pipe_fds[1]);
    const child_report got = read_child_report(pid, pipe_fds[0], watchdog_seconds, master, [&] {
        drain(master, r.terminal);
        typist.answer_new_prompts(master, r.terminal);
    });
    const std::string& report = got.bytes;
    r.hung = got.hung;
    int status = 0;
    ::waitpid(pid, &status, 0);
    drain(master, r.terminal);
    ::close(pipe_fds[0]);
    ::close(slave);
    ::close(master);
    if (WIFEXITED(status)) {
        r.exited = !r.hung;
        r.exit_code = WEXITSTATUS(status);
        if (setup.operation)
            decode_operation(report, r);
        else
            decode(report, r);
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }
    return r;
}

// The screen is all that the terminal has shown so far, so prompts are counted afresh and
// prompts_answered tells which are new: three seen and one answered means two more keys.
void prompt_typist::answer_new_prompts(int master, const std::string& screen) {
    for (const int prompts = prompt_count(screen); prompts_answered < prompts; ++prompts_answered) {
        // Ctrl-D, which a terminal takes as end of input, is sent once the scripted lines are used
        // up.
        std::string key = "\x04";
        if (at < lines.size()) {
            const std::size_t eol = lines.find('\n', at);
            const std::size_t end = eol == std::string::npos ? lines.size() : eol + 1;
            key = lines.substr(at, end - at);
            at = end;
        }
        write_all_to(master, key);
    }
}

// The found flag tells a missing or malformed summary from an empty one: both return no lines, but
// a box with the nothing-done text sets it to true. Only the last box is looked at.
std::vector<std::string> summary_lines(const run_record& r, bool& found) {
    std::vector<std::string> lines;
    found = false;
    if (r.boxes.empty() || r.boxes.back().type != 0x40) return lines;
    const std::string& text = r.boxes.back().text;
    if (text == utf8(std::u16string(expected::nothing_done_text))) {
        found = true;
        return lines;
    }
    const std::string end = utf8(std::u16string(expected::summary_end));
    // The sizes are compared first because the unsigned subtraction would wrap round for a text
    // shorter than the ending.
    if (text.size() < end.size() || text.compare(text.size() - end.size(), end.size(), end) != 0)
        return lines;
    const std::string body = text.substr(0, text.size() - end.size());
    const std::string head = utf8(std::u16string(expected::summary_head));
    if (body.compare(0, head.size(), head) != 0) return lines;
    std::size_t at = head.size();
    while (at < body.size()) {
        const std::size_t eol = body.find("\r\n", at);
        // One line that does not fit drops the lines already taken, and found stays false.
        if (eol == std::string::npos || body.compare(at, 2, "- ") != 0) return {};
        // For an item ab at offset 0, the line end is at 4: two characters are taken from offset
        // 2, and the next item starts at 6.
        lines.push_back(body.substr(at + 2, eol - at - 2));
        at = eol + 2;
    }
    found = true;
    return lines;
}

}  // namespace lost
