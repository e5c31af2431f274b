#include "tests/lost/refused_run.h"

#include <gtest/gtest.h>

namespace lost {

bool refused(const run_choice& c, const prepared& p) {
    if (p.refusal.empty()) return false;
    ADD_FAILURE() << report(c, p, "not run", {p.refusal});
    remove_sandbox(p.sb);
    return true;
}

}  // namespace lost
