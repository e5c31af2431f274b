// Runs the whole program once in a child process, through the recording table wrapping the real
// POSIX layer, and brings back what a user would see: the exit code (or the signal that ended
// it), the diagnostic lines, the boxes shown and what the layer drew on its terminal.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "tests/lost/crash_states.h"
#include "tests/lost/sandbox.h"

namespace lost {

// Which of the layer's system calls a fault counts and fails (the clock never counts).
enum class counted_calls {
    every_call,
    renames,  // the renames (posix::is_rename)
    unlinks,  // unlinkat
    stats,    // stat
    changes,  // every call that can change a file system (posix::changes_disk)
};

// A system-call fault inside the layer, counted over all its calls of the run (every kind but
// the clock). `error` 0 with `abort_process` kills the process at that call instead.
struct syscall_fault {
    long nth = 0;         // 0: none
    bool onwards = false; // every later call fails too
    int error = 0;
    bool abort_process = false;
    // Not 0: at that call the process gets this signal instead (its handler runs, as the
    // program's entry installs it, and the call goes on unharmed).
    int raise_signal = 0;
    counted_calls counts = counted_calls::every_call;
};

// One shell operation, run alone in place of the whole program (for the kill sweeps).
struct shell_job {
    unsigned function = 0;  // FO_DELETE or FO_MOVE
    std::u16string from;    // Windows-form paths, as the program forms them
    std::u16string to;
    unsigned short flags = 0;
};

struct run_setup {
    const shell_job* operation = nullptr;  // run this operation instead of the program
    std::deque<int> box_answers;      // the program's own boxes, answered by the recording table
    std::string terminal_lines;       // the answers to the layer's clash boxes, a line each ("y\n", "n\n", "c\n")
    std::set<int> fail_calls;         // platform calls of the run to fail, 1-based
    int fail_from_call = 0;
    syscall_fault fault;
    bool unprivileged = false;        // run as uid/gid 65534 (the sandbox must belong to them)
    // The layer's fsync calls still count and can fail, but do not wait for the disk: sweeps
    // run thousands of times, and no test here cuts the power.
    bool no_disk_sync = false;
    // The monotonic clock stands still, so a slow machine never makes the layer draw its progress
    // line: a sweep's count of system calls then does not depend on how fast the run goes.
    bool clock_stands = false;
    // Every change the layer's calls make to the disk is recorded and brought back, for the
    // crash states.
    bool record_disk_calls = false;
};

struct shown_box {
    unsigned type = 0;
    std::string text;  // UTF-8
};

struct run_record {
    bool exited = false;      // false: killed by a signal (see `signal`) or hung
    int exit_code = -1;
    int shell_result = -1;    // for an operation: what SHFileOperationW returned
    bool shell_aborted = false;
    int signal = 0;
    bool hung = false;
    std::string out, err;     // the diagnostic bytes
    std::vector<shown_box> boxes;
    int platform_calls = 0;
    long layer_calls = 0;     // system calls the layer made (clock reads not counted)
    bool unexpected_box = false;
    std::string terminal;     // what the layer drew on its terminal
    std::vector<disk_call> disk_calls;  // with `record_disk_calls`
};

run_record run_program(const sandbox& sb, const run_setup& setup);

// Types answers into a pseudo-terminal as a user does, each once its prompt shows (the dialog
// drops keys typed before): the next line of `lines` for each prompt newly drawn, then end of
// input (Ctrl-D) for every prompt after the last line.
struct prompt_typist {
    std::string lines;
    std::size_t at = 0;   // where the next line starts
    int prompts_answered = 0;
    void answer_new_prompts(int master, const std::string& screen);
};

// The summary lines of the run's last box when it is the summary box; `found` false otherwise.
std::vector<std::string> summary_lines(const run_record& r, bool& found);

}  // namespace lost
