#include "tests/posix/fake_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/posix/dialogs/terminal.h"
#include "tests/support/terminal_prompts.h"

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
    drawn();
    posix::set_terminal_path_for_tests(nullptr);
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
}

void fake_terminal::send(const std::string& bytes) {
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        ADD_FAILURE() << "typing failed";
}

void fake_terminal::type(const std::string& bytes) {
    send(bytes);
    // The kernel hands typed bytes to the terminal's reader a moment later; keys typed ahead of
    // a box must be there before the box shows, as a user's are, or the box could not drop them.
    for (int waited = 0; waited < 200; ++waited) {
        int pending = 0;
        if (ioctl(slave, FIONREAD, &pending) != 0 || pending >= static_cast<int>(bytes.size())) return;
        usleep(5000);
    }
}

void fake_terminal::set_columns(unsigned short columns) {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = columns;
    if (ioctl(slave, TIOCSWINSZ, &size) != 0) ADD_FAILURE() << "the terminal's size cannot be set";
}

void fake_terminal::answer(std::vector<std::string> keys) {
    drawn();  // one typist at a time
    done = false;
    typist = std::thread([this, keys = std::move(keys)] { answer_prompts(keys); });
}

void fake_terminal::answer_prompts(std::vector<std::string> keys) {
    std::size_t answered = 0;
    int quiet = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        const int ready = poll(&p, 1, 20);
        char buf[4096];
        const ssize_t n = ready > 0 ? read(master, buf, sizeof buf) : 0;
        if (n > 0) {
            typist_saw.append(buf, static_cast<std::size_t>(n));
            quiet = 0;
        } else if (done) {
            return;  // the box has returned and everything it drew is read
        } else if (++quiet == 500) {
            // Nothing drawn for a long while: a dialog stuck waiting gets end of input, so a
            // broken dialog fails its test rather than hanging it.
            send("\x04");
            quiet = 0;
        }
        for (const int prompts = prompt_count(typist_saw); static_cast<int>(answered) < prompts; ++answered)
            send(answered < keys.size() ? keys[answered] : "\x04");
    }
}

std::string fake_terminal::drawn() {
    std::string out;
    if (typist.joinable()) {
        done = true;
        typist.join();
        out.swap(typist_saw);
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}
