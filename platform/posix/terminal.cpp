#include "platform/posix/terminal.h"

#include <string>

#include "platform/posix/syscalls.h"

namespace posix {
namespace {
std::string test_terminal;
}

int open_terminal() {
    const char* path = test_terminal.empty() ? "/dev/tty" : test_terminal.c_str();
    // O_NOCTTY keeps a test's pseudo-terminal from becoming the controlling terminal.
    return sys_open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

void set_terminal_path_for_tests(const char* path) { test_terminal = path ? path : ""; }

bool terminal_set_for_tests() { return !test_terminal.empty(); }

}  // namespace posix
