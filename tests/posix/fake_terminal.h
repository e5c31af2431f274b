// A pseudo-terminal standing in for /dev/tty: lines typed ahead, bytes drawn read back raw.
// The layer's terminal seam comes with it, for tests that point the layer at no terminal.
#pragma once

#include <string>

#include "platform/posix/terminal.h"

struct fake_terminal {
    int master = -1;
    int slave = -1;
    std::string slave_path;

    fake_terminal();
    ~fake_terminal();
    fake_terminal(const fake_terminal&) = delete;
    fake_terminal& operator=(const fake_terminal&) = delete;

    void type(const std::string& bytes);
    std::string drawn();  // what the layer wrote since the last call
};
