#include "platform/posix/move/dir_listing.h"

#include <dirent.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/posix/kernel/syscalls.h"

namespace posix {
namespace {

// The kernel's record, as getdents64(2) documents it.
struct linux_dirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

}  // namespace

void open_listing(dir_listing& listing, int dir_fd) {
    listing.fd = dir_fd;
    listing.filled = 0;
    listing.offset = 0;
    listing.error = 0;
}

bool next_entry(dir_listing& listing, dir_entry& entry) {
    for (;;) {
        if (listing.offset >= listing.filled) {
            if (listing.fd < 0 || listing.error) return false;
            ssize_t n;
            do {
                n = sys_getdents64(listing.fd, listing.buffer, sizeof listing.buffer);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                if (n < 0) listing.error = errno;
                listing.fd = -1;
                return false;
            }
            listing.filled = n;
            listing.offset = 0;
        }
        const char* record = listing.buffer + listing.offset;
        unsigned short reclen;
        std::memcpy(&reclen, record + offsetof(linux_dirent64, d_reclen), sizeof reclen);
        listing.offset += reclen;
        const char* name = record + offsetof(linux_dirent64, d_name);
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        entry.name = std::string_view(name);
        entry.type = static_cast<unsigned char>(record[offsetof(linux_dirent64, d_type)]);
        return true;
    }
}

}  // namespace posix
