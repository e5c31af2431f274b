// The fuzz target's report of a misuse the recording table saw: the message, then an abort, so
// that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "tests/support/recording_platform.h"

void rec::report_failure(const std::string& what) {
    std::fprintf(stderr, "recording table: %s\n", what.c_str());
    std::abort();
}
