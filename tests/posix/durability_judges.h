// The judgements a power cut makes of the order of a run's calls, recorded in the test's own
// process (tests/posix/disk_call_recorder.h), on the model of what reaches the disk that the
// crash states share (tests/posix/power_cut_model.h). Each names what a cut at the worst call
// would cost, a line for each; none when nothing would.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/posix/disk_calls.h"

namespace power_cut {

// Whether the run made `folder` (found by what is there now).
bool made_folder(const std::vector<disk_call>& calls, const std::filesystem::path& folder);

// A name made in a folder that the run made itself, before that folder's own name was durable
// (its parent fsynced after the mkdir): a power cut then puts the name in lost+found.
std::vector<std::string> names_in_fresh_folders(const std::vector<disk_call>& calls);

// An item renamed into a trash's files/ before its info file's bytes and name were durable, or
// whose old place took a new name before its name in files/ was durable.
std::vector<std::string> trash_entries_not_durable(const std::vector<disk_call>& calls);

// A file removed from `from` before the file of its name in `to` had durable bytes (since it was
// made) and a durable name; the folders are found by what is there now.
std::vector<std::string> sources_removed_too_soon(const std::vector<disk_call>& calls,
                                                  const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace power_cut
