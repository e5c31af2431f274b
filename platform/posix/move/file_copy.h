// The bytes of one open file into another: copy_file_range where the kernel offers it between
// the two file systems (a reflink or a server-side copy on some), else sendfile, else read and
// write through a buffer. A method the kernel refuses once is not tried again in the same move.
#pragma once

#include <sys/types.h>

#include <memory>

namespace posix {

struct copy_methods {
    bool no_copy_file_range = false;
    bool no_sendfile = false;
    std::unique_ptr<char[]> buffer;
};

// Copies `size` bytes from the current position of `in` to that of `out`. 0, or the errno;
// ENODATA when `in` ends before `size` bytes.
int copy_bytes(copy_methods& m, int in, int out, off_t size);

}  // namespace posix
