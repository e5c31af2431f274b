// What the program and its desktop helper say to each other: every message arrives as it was
// sent, numbers and texts in their places; a datagram that is no message is told apart; and a
// signal ends a wait, so that the side waiting can look at a stop request.
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/dialogs/desktop_messages.h"

namespace {

using namespace posix;
using namespace std::string_literals;

struct socket_pair {
    int fd[2] = {-1, -1};
    socket_pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fd), 0); }
    ~socket_pair() {
        close(fd[0]);
        close(fd[1]);
    }
};

TEST(desktop_messages, each_message_arrives_as_sent) {
    const std::vector<desktop_message> messages = {
        box_request{3, 0x13, "Tivalde Cleanup Tool 0.9.4", "Will you still be using it?\n\n'Yes' keeps"},
        box_request{4, 0x40, "", ""},
        box_dismiss{3},
        progress_update{2, 1234, 20000, "Moving contents"},
        progress_update{7, 0, 0, ""},
        progress_close{2},
        helper_ready{},
        helper_no_display{},
        helper_alive{},
        box_answer{3, 2},
        box_answer{4, 0},
        progress_cancelled{2},
    };
    socket_pair p;
    for (const desktop_message& m : messages) {
        ASSERT_EQ(send_message(p.fd[0], m, 0), sent::yes);
        desktop_message got;
        ASSERT_EQ(receive_message(p.fd[1], 0, got), received::message);
        EXPECT_EQ(got, m) << "message " << m.index();
    }
}

TEST(desktop_messages, a_datagram_that_is_no_message_is_garbled) {
    const std::vector<std::string> datagrams = {
        "z"s,                     // no such kind
        "x"s,                     // a Cancel that names no window
        "x2\0003"s,               // ... or two
        "xtwo"s,                  // ... or no number
        "a3"s,                    // an answer without its result
        "b1\00019\000caption"s,   // a box without its text
        "h\0"s,                   // a heartbeat with a field
    };
    socket_pair p;
    for (const std::string& d : datagrams) {
        ASSERT_EQ(send(p.fd[0], d.data(), d.size(), 0), static_cast<ssize_t>(d.size()));
        desktop_message got;
        EXPECT_EQ(receive_message(p.fd[1], 0, got), received::garbled) << d;
    }
}

TEST(desktop_messages, the_far_end_closed_is_peer_gone) {
    socket_pair p;
    close(p.fd[0]);
    p.fd[0] = -1;
    desktop_message got;
    EXPECT_EQ(receive_message(p.fd[1], 5000, got), received::peer_gone);
    EXPECT_EQ(send_message(p.fd[1], helper_alive{}, 0), sent::peer_gone);
}

void on_alarm(int) {}

// A wait with nothing coming ends when a signal comes (within the wait's own deadline).
TEST(desktop_messages, a_signal_ends_a_wait) {
    struct sigaction action {}, before {};
    action.sa_handler = on_alarm;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &action, &before), 0);
    socket_pair p;
    const struct itimerval soon {{0, 0}, {0, 20 * 1000}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &soon, nullptr), 0);
    desktop_message got;
    EXPECT_EQ(receive_message(p.fd[1], 10000, got), received::interrupted);
    sigaction(SIGALRM, &before, nullptr);
}

}  // namespace
