// The terminal's single-key mode, in which a dialog reads its answer: each key as it is typed,
// without echo, and the terminal given back as it was on every way out.
#pragma once

#include <string_view>

namespace posix {

// Puts the terminal in single-key mode (not canonical, no echo; keys that send signals still
// send them) and discards what was typed before. False where the terminal cannot be put in that
// mode. The mode it had comes back at leave_key_mode, and on the way out of a signal that ends
// the program. A stop signal gives the terminal back as it was until the program continues;
// it then drops what was typed meanwhile, takes single keys again and writes `shown` (the whole
// box with its prompt, kept alive by the caller until leave_key_mode) once more.
bool enter_key_mode(int fd, std::string_view shown);
void leave_key_mode();

// Drops keys typed but not yet read.
void discard_typed_keys(int fd);

// Tests make the terminal refuse single-key mode, as a line that is no terminal would.
void refuse_key_mode_for_tests(bool refuse);

}  // namespace posix
