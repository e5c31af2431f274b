// A tiny platform table for the fuzz target: it counts every call by function, keeps the last
// string handed to the attribute query, and answers from values the fuzz input chose. Nothing
// reaches a real file system.
#pragma once

#include <string>

#include "platform/win32_api.h"

struct counting_answers {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;  // what every attribute query returns
    bool every_unit_alphabetic = false;          // else only A to Z and a to z are letters
};

struct counting_record {
    int boxes = 0;
    int folder_lookups = 0;
    int frees = 0;
    int shell_calls = 0;
    int emptiness_tests = 0;
    int attribute_queries = 0;
    int alpha_tests = 0;
    std::u16string last_queried;
};

// Installs the counting table with these answers and a cleared record.
void install_counting_platform(const counting_answers& answers);
const counting_record& counted();
