// A prepared world the layer would not keep inside its sandbox is never run: the test fails
// with the refusal and goes on to its next world.
#pragma once

#include "tests/lost/lost_harness.h"

namespace lost {

// Whether `p` must not run; then its refusal is reported as a failure and its sandbox removed.
bool refused(const run_choice& c, const prepared& p);

}  // namespace lost
