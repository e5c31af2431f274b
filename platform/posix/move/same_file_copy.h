// A file in a move's way that is the entry's own copy, left whole by a move killed after the
// copy took its name and before the source went.
#pragma once

#include <sys/stat.h>

#include <string>

namespace posix {

// When `to_name` in `to_fd` is a regular file of the same size, the same modification time and
// the same bytes as the regular file `name` in `from_fd` (whose status is `source`), a
// descriptor of it, open for reading, and in `copy` its status as it was before the bytes were
// compared; else -1. A read that fails says "not a copy". The time matches to the nanosecond, or
// cut down to a step a drive keeps (100 ns on NTFS, 10 ms, whole seconds or two seconds on
// exFAT and FAT), since a copy there cannot bear the source's own.
int open_copy_of(int from_fd, const std::string& name, const struct stat& source, int to_fd,
                 const std::string& to_name, struct stat& copy);

}  // namespace posix
