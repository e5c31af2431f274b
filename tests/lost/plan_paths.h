// The fixed paths the plan reads or changes, written down from the documented plan (not taken
// from the program's own tables, so that a wrong path there shows up as a change outside them).
#pragma once

#include <string>
#include <vector>

namespace lost {

enum class plan_base { Documents, LocalAppData, ProgramFilesX86 };

struct plan_path {
    plan_base base;
    std::string relative;  // "/"-separated, below the base
    bool folder;           // what the plan expects there
};

// Every path of the plan and of the probes, parents before children.
const std::vector<plan_path>& plan_paths();

// Where each base lies for one run.
struct plan_bases {
    std::string Documents, LocalAppData, ProgramFilesX86;
};

std::string absolute(const plan_path& p, const plan_bases& bases);
std::string base_folder(plan_base base, const plan_bases& bases);

// The absolute paths below which the plan may change anything: the paths it recycles or moves
// from (with everything below them), its move targets and the folders a move may create.
std::vector<std::string> changeable_paths(const plan_bases& bases);
// Folders the plan removes only when they are empty.
std::vector<std::string> removable_when_empty(const plan_bases& bases);
// Where a move of the plan arrives (a file, or a folder of files); their missing parents may
// be created.
std::vector<std::string> move_targets(const plan_bases& bases);

}  // namespace lost
