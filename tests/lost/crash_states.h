// The states a power cut may leave, after each call of a recorded run, under the strict model of
// what reaches the disk (tests/posix/power_cut_model.h); a name inside a folder whose own name
// never reached the disk is lost with that folder.
// Each crash state is judged by conservation: every file there at the start is whole at its old
// place, at the place where the run leaves it (or its copy) in the end, or in a trash's files
// folder with its info file whole beside it.
#pragma once

#include <string>
#include <vector>

#include "tests/posix/disk_calls.h"
#include "tests/posix/power_cut_model.h"

namespace lost {

using power_cut::disk_call;
using power_cut::disk_change;
using power_cut::file_id;
using power_cut::start_entry;
using power_cut::start_tree;

// Reads the tree below `root` with lstat; `trashes` are absolute paths below it.
start_tree read_start_tree(const std::string& root, const std::vector<std::string>& trashes);

// A file that one crash state loses.
struct crash_loss {
    long number = 0;   // the call after which the power is cut
    std::string call;  // that call
    std::string file;  // the file lost, below the root
    std::string why;
};

// Every crash state after every call, judged; the losses in call order (one for each file at
// each crash point).
std::vector<crash_loss> judge_crash_states(const start_tree& start, const std::vector<disk_call>& calls);

// One loss as a line: "after call 3 unlinkat(from/f): from/f is lost: its name to/f is not on disk".
std::string describe_loss(const crash_loss& loss);
// The losses as a short message: how many crash points lose files, the first calls and files.
std::string describe_losses(const std::vector<crash_loss>& losses, std::size_t shown = 6);

}  // namespace lost
