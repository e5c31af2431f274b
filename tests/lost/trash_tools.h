// Restoring from the trash with the desktop's own tools, trash-restore (trash-cli) and
// gio trash --restore (GVfs, under a private D-Bus session), as a user would.
#pragma once

#include <string>
#include <vector>

#include "tests/lost/conservation.h"

namespace lost {

enum class restore_tool { trash_cli, gio };

// Restores the entries the run added to the trash whose old place is free again, parents
// first, then checks that each item they held is back at its old place, byte for byte, and
// that the entry left the trash. Returns the problems; `restored` counts the entries.
std::vector<std::string> restore_and_compare(const sandbox& sb, const world& before,
                                             const world& after, const conservation_result& kept,
                                             restore_tool tool, int max_entries, int& restored);

}  // namespace lost
