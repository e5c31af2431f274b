// What the program and its desktop helper (desktop_helper.h) say to each other over their
// socket pair: one datagram per message, a kind letter and its fields. A sequenced-packet
// socket keeps each message whole, so neither side buffers or reassembles.
#pragma once

#include <string>
#include <vector>

namespace posix {

struct desktop_message {
    char kind = 0;
    std::vector<std::string> fields;
};

// The kinds. To the helper: a box (type, caption, text), the progress window shown or updated
// (window, done, total, title), the progress window closed. From it: ready, no display, the
// box's answer (result), Cancel pressed (window).
inline constexpr char message_box_request = 'b';
inline constexpr char message_progress = 'p';
inline constexpr char message_progress_close = 'c';
inline constexpr char message_ready = 'r';
inline constexpr char message_no_display = 'n';
inline constexpr char message_answer = 'a';
inline constexpr char message_cancelled = 'x';

enum class sent { yes, not_now, too_large, peer_gone };

// Waits up to wait_ms for room (0: not at all, -1: as long as it takes).
sent send_message(int fd, const desktop_message& m, int wait_ms);

enum class received { message, nothing_yet, peer_gone };

// Waits up to wait_ms for a message (0: not at all, -1: as long as it takes). Signals do not
// cut the wait short.
received receive_message(int fd, int wait_ms, desktop_message& out);

long field_number(const desktop_message& m, std::size_t i);

}  // namespace posix
