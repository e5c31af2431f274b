#include "tests/posix/fake_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/posix/terminal.h"

fake_terminal::fake_terminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return;
    }
    slave_path = ptsname(master);
    // Held open so the terminal outlives each box; raw output and no echo, so the bytes read
    // back are exactly the bytes the layer wrote.
    slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
    struct termios t {};
    tcgetattr(slave, &t);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &t);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    posix::set_terminal_path_for_tests(slave_path.c_str());
}

fake_terminal::~fake_terminal() {
    posix::set_terminal_path_for_tests(nullptr);
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
}

void fake_terminal::type(const std::string& bytes) {
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        ADD_FAILURE() << "typing failed";
}

std::string fake_terminal::drawn() {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}
