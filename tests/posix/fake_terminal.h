// A pseudo-terminal standing in for /dev/tty: answers typed after their prompts show, bytes
// drawn read back raw. The layer's terminal seam comes with it, for tests that point the layer
// at no terminal.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/dialogs/terminal.h"
#include "tests/support/terminal_prompts.h"

struct fake_terminal {
    int master = -1;
    int slave = -1;
    std::string slave_path;

    fake_terminal();
    ~fake_terminal();
    fake_terminal(const fake_terminal&) = delete;
    fake_terminal& operator=(const fake_terminal&) = delete;

    // Types bytes now, whether or not a prompt shows: keys typed ahead.
    void type(const std::string& bytes);
    // Types each key once the next prompt shows, one key per prompt, as a user answers; every
    // prompt after the last key gets Ctrl-D, the end of input.
    void answer(std::vector<std::string> keys);
    // What the layer wrote since the last call; ends the answering.
    std::string drawn();
    // The width the terminal reports (TIOCGWINSZ); 0 unless set.
    void set_columns(unsigned short columns);

private:
    std::thread typist;
    std::atomic<bool> done{false};
    std::string typist_saw;
    void answer_prompts(std::vector<std::string> keys);
    void send(const std::string& bytes);  // types at once, without waiting for the reader
};
