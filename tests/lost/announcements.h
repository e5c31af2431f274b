// The run said what it did: every diagnostic line's action shows on disk, every change on disk
// was announced by a line, and each summary line stands only when its action happened (and, in
// a run without faults, stands whenever it did).
#pragma once

#include <string>
#include <vector>

#include "tests/lost/conservation.h"
#include "tests/lost/program_run.h"

namespace lost {

// `clean`: no fault was injected and the run had the rights it needed, so every announced
// recycle must have happened and every change must have its summary line.
std::vector<std::string> check_announcements(const sandbox& sb, const world& before,
                                             const world& after, const conservation_result& kept,
                                             const run_record& run, bool clean);

}  // namespace lost
