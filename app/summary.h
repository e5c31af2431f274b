#pragma once

#include <string>

#include "app/run_state.h"

// The text of the summary box for the lines the plan reported.
std::u16string build_summary_text(const summary_set& lines);
