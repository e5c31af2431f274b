// The controlling terminal, where the layer draws its dialogs and its progress line: never the
// standard streams, which carry the diagnostic lines.
#pragma once

#include <string_view>

namespace posix {

// Opens the terminal for reading and writing; -1 when the process has none.
int open_terminal();

// The width the terminal reports; 0 when it reports none.
unsigned terminal_columns(int fd);

// Puts the terminal in single-key mode (not canonical, no echo; keys that send signals still
// send them) and discards what was typed before. False where the terminal cannot be put in that
// mode. The mode it had comes back at leave_key_mode, and on the way out of a signal that ends
// the program. A stop signal gives the terminal back as it was until the program continues;
// it then takes single keys again and writes the prompt once more.
bool enter_key_mode(int fd, std::string_view prompt);
void leave_key_mode();

// Drops keys typed but not yet read.
void discard_typed_keys(int fd);

// Tests point the layer at a pseudo-terminal of their own instead of /dev/tty (null restores it).
void set_terminal_path_for_tests(const char* path);
bool terminal_set_for_tests();

// Tests make the terminal refuse single-key mode, as a line that is no terminal would.
void refuse_key_mode_for_tests(bool refuse);

}  // namespace posix
