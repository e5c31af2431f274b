// Reading a folder with getdents64, a buffer at a time: each entry's type comes from the listing
// itself (d_type), so a pass over a large folder costs one call per few hundred entries.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace posix {

struct dir_entry {
    std::string_view name;
    unsigned char type;  // DT_REG, DT_DIR, DT_LNK, ... or DT_UNKNOWN
};

struct dir_listing {
    int fd;
    ssize_t filled = 0;
    ssize_t offset = 0;
    int error = 0;  // errno of a failed read; the listing then ends
    alignas(8) char buffer[32768];
};

void open_listing(dir_listing& listing, int dir_fd);

// The next entry other than "." and ".."; false at the end or after a failed read.
bool next_entry(dir_listing& listing, dir_entry& entry);

}  // namespace posix
