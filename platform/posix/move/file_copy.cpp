#include "platform/posix/move/file_copy.h"

#include <cerrno>
#include <cstddef>

#include "platform/posix/kernel/syscalls.h"

namespace posix {
namespace {

constexpr std::size_t buffer_size = 1 << 17;
// Below the kernel's own cap on one call (0x7ffff000 bytes).
constexpr off_t most_at_once = off_t{1} << 30;

// The errors that say "not between these two files", rather than "this copy failed".
bool refused(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EBADF;
}

std::size_t chunk(off_t left, off_t most) {
    return static_cast<std::size_t>(left < most ? left : most);
}

int through_buffer(copy_methods& m, int in, int out, off_t& left) {
    if (!m.buffer) m.buffer = std::make_unique<char[]>(buffer_size);
    while (left > 0) {
        const ssize_t got = sys_read(in, m.buffer.get(), chunk(left, buffer_size));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return ENODATA;
        if (!write_all(out, m.buffer.get(), static_cast<std::size_t>(got))) return errno;
        left -= got;
    }
    return 0;
}

// Sends what is left through one kernel method until it is all gone, the method fails, or the
// kernel refuses it for these two files (then `refused_here` is set and the next method goes on).
template <typename Send>
int send_by_kernel(off_t& left, bool& refused_here, Send send) {
    while (left > 0 && !refused_here) {
        const ssize_t n = send(chunk(left, most_at_once));
        if (n > 0) {
            left -= n;
            continue;
        }
        if (n == 0) return ENODATA;
        if (errno == EINTR) continue;
        if (!refused(errno)) return errno;
        refused_here = true;
    }
    return 0;
}

}  // namespace

int copy_bytes(copy_methods& m, int in, int out, off_t size) {
    off_t left = size;
    if (const int e = send_by_kernel(left, m.no_copy_file_range, [&](std::size_t n) {
            return sys_copy_file_range(in, nullptr, out, nullptr, n, 0);
        }))
        return e;
    if (const int e = send_by_kernel(left, m.no_sendfile,
                                     [&](std::size_t n) { return sys_sendfile(out, in, nullptr, n); }))
        return e;
    return through_buffer(m, in, out, left);
}

}  // namespace posix
