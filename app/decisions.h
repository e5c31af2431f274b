#pragma once

#include <string>

#include "app/run_state.h"

enum class decision_outcome { proceed, cancelled };

// Probes for installed old betas and old sound-bank content, asks up to three questions and
// sets the three flags. `cancelled` when the user picked Cancel on a question.
decision_outcome decide(const std::u16string& ProgramFilesX86, const std::u16string& Documents,
                        decision_flags& flags);
