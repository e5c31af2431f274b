// The test suites' report of a misuse the recording table saw: the running test fails.
#include <gtest/gtest.h>

#include "tests/support/recording_platform.h"

void rec::report_failure(const std::string& what) { ADD_FAILURE() << what; }
