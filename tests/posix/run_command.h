// A shell command line run with the test's environment (its HOME and XDG folders), for the
// outside tools a test checks against or uses to set up (trash-list, mkfs, mount).
#pragma once

#include <string>

struct command_result {
    int status;          // the exit status; -1 when it could not run or did not exit
    std::string output;  // standard output and standard error together
};
command_result run_command(const std::string& command_line);
