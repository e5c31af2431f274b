// The first beta's user database moves with its journal, log and shared-memory files as one
// unit. Beyond its five moves, the unit takes some companions already at the database's new
// place as its own: one that an interrupted run of the unit left there, and the one it was
// moving when it ended, which may be at both places. A stranger's companion in the same shape
// looks the same and is taken too. When the unit then does not complete, each of them goes
// back beside the database at its old place, and from there to the trash with the old folder.
#pragma once

#include <vector>

#include "tests/lost/conservation.h"
#include "tests/lost/tree_snapshot.h"

namespace lost {

// The moves back for the companions the unit takes as its own, judged from the tree before the
// run: a companion's new place to its old place, the database's own first.
std::vector<move_rule> companions_taken_back(const tree& before, const plan_bases& bases);

}  // namespace lost
