// The bytes a forked child reports to its parent through a pipe: written whole on the child's
// side, read on the parent's until the child closes its end, or killed once a deadline passes
// so that a stuck child fails the run instead of stopping the test for ever.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace lost {

// Writes every byte, or stops at the first write that fails.
void write_all_to(int fd, const std::string& bytes);

struct child_report {
    std::string bytes;
    bool hung = false;  // the deadline passed and the child was killed
};

// Reads `fd` until its writer closes it, for `seconds` at the most. When `side` is not -1 it is
// watched as well, and `on_side` runs whenever it has input (a terminal the child draws on).
child_report read_child_report(pid_t child, int fd, int seconds, int side = -1,
                               const std::function<void()>& on_side = {});

}  // namespace lost
