// The controlling terminal, where the layer draws its dialogs and its progress line: never the
// standard streams, which carry the diagnostic lines.
#pragma once

namespace posix {

// Opens the terminal for reading and writing; -1 when the process has none.
int open_terminal();

// The width the terminal reports; 0 when it reports none.
unsigned terminal_columns(int fd);

// Tests point the layer at a pseudo-terminal of their own instead of /dev/tty (null restores it).
void set_terminal_path_for_tests(const char* path);
bool terminal_set_for_tests();

}  // namespace posix
