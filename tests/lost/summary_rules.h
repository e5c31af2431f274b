// Which actions can stand behind each summary line, written down from the documented plan.
#pragma once

#include <string>
#include <vector>

#include "tests/lost/plan_paths.h"

namespace lost {

enum class evidence_kind { recycle, recycle_if_empty, move_contents, move };

struct evidence {
    evidence_kind kind;
    std::string source;  // absolute
    std::string target;  // for moves
};

struct summary_rule {
    std::string line;
    std::vector<evidence> evidences;
};

std::vector<summary_rule> summary_rules(const plan_bases& bases);

}  // namespace lost
