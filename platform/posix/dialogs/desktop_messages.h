// What the program and its desktop helper (desktop_helper.h) say to each other over their
// socket pair: one datagram per message, a kind letter and its fields. A sequenced-packet
// socket keeps each message whole, so neither side buffers or reassembles. Each message is one
// struct below; only desktop_messages.cpp knows the order of the fields on the wire.
#pragma once

#include <string>
#include <variant>

namespace posix {

// To the helper. Boxes and progress windows are numbered by the program, from 1, so that an
// answer or a Cancel always says which one it is about.
struct box_request {
    long box = 0;
    unsigned type = 0;
    std::string caption;
    std::string text;
    bool operator==(const box_request&) const = default;
};
struct box_dismiss {  // the box is to close as its close button closes it
    long box = 0;
    bool operator==(const box_dismiss&) const = default;
};
struct progress_update {  // shows the window, or updates it where it shows
    long window = 0;
    long done = 0;
    long total = 0;
    std::string title;
    bool operator==(const progress_update&) const = default;
};
struct progress_close {
    long window = 0;
    bool operator==(const progress_close&) const = default;
};

// From the helper.
struct helper_ready {  // GTK loaded, the display open
    bool operator==(const helper_ready&) const = default;
};
struct helper_no_display {  // neither
    bool operator==(const helper_no_display&) const = default;
};
struct helper_alive {  // the heartbeat of its main loop, a round trip to the display each
    bool operator==(const helper_alive&) const = default;
};
struct box_answer {
    long box = 0;
    int result = 0;  // IDOK..IDNO, or 0 for a box it cannot draw
    bool operator==(const box_answer&) const = default;
};
struct progress_cancelled {  // Cancel, Escape or the close button of that window
    long window = 0;
    bool operator==(const progress_cancelled&) const = default;
};

using desktop_message = std::variant<box_request, box_dismiss, progress_update, progress_close, helper_ready,
                                     helper_no_display, helper_alive, box_answer, progress_cancelled>;

enum class sent { yes, not_now, too_large, peer_gone };

// Waits up to wait_ms for room (0: not at all, -1: as long as it takes).
sent send_message(int fd, const desktop_message& m, int wait_ms);

// `interrupted`: a signal came during the wait, so that the caller can look at a stop request.
// `garbled`: a datagram that is no message of the protocol, dropped.
enum class received { message, nothing_yet, interrupted, garbled, peer_gone };

// Waits up to wait_ms for a message (0: not at all, -1: as long as it takes).
received receive_message(int fd, int wait_ms, desktop_message& out);

}  // namespace posix
