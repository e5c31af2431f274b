#include "platform/posix/dialogs/terminal.h"

#include <sys/ioctl.h>

#include <string>

#include "platform/posix/kernel/syscalls.h"

namespace posix {
namespace {

std::string test_terminal;

}  // namespace

int open_terminal() {
    const char* path = test_terminal.empty() ? "/dev/tty" : test_terminal.c_str();
    return sys_open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

unsigned terminal_columns(int fd) {
    struct winsize size {};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

void set_terminal_path_for_tests(const char* path) { test_terminal = path ? path : ""; }

bool terminal_set_for_tests() { return !test_terminal.empty(); }

}  // namespace posix
