#include "platform/posix/move/same_file_copy.h"

#include <cerrno>
#include <cstdint>
#include <memory>

#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/move/file_changes.h"
#include "platform/posix/move/file_identity.h"

namespace posix {
namespace {

constexpr std::size_t chunk = 64 * 1024;

constexpr std::int64_t ns_per_second = 1'000'000'000;

// The steps in nanoseconds, finest first. Each divides a whole second or two, so a time cut down
// to it is a whole number of steps since the epoch.
constexpr std::int64_t drive_time_steps[] = {1, 100, 10'000'000, ns_per_second, 2 * ns_per_second};

// Whether `copy` is `source` cut down to one of the steps drives keep (the first step, 1 ns,
// keeps it whole).
bool same_time_on_its_drive(const struct timespec& copy, const struct timespec& source) {
    if (copy.tv_nsec < 0 || copy.tv_nsec >= ns_per_second || source.tv_nsec < 0 || source.tv_nsec >= ns_per_second)
        return false;
    // Seconds and nanoseconds apart, so that no time of any year overflows.
    for (const std::int64_t step : drive_time_steps) {
        struct timespec cut = source;
        if (step < ns_per_second) {
            cut.tv_nsec -= source.tv_nsec % step;
        } else {
            const std::int64_t seconds = step / ns_per_second;
            std::int64_t rest = static_cast<std::int64_t>(source.tv_sec) % seconds;
            if (rest < 0) rest += seconds;
            cut.tv_sec -= static_cast<time_t>(rest);
            cut.tv_nsec = 0;
        }
        if (copy.tv_sec == cut.tv_sec && copy.tv_nsec == cut.tv_nsec) return true;
    }
    return false;
}

// Fills the buffer, short only at the end of the file. The bytes read, or -1.
ssize_t read_chunk(int fd, char* buf, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = sys_read(fd, buf + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

bool same_bytes(int a, int b) {
    const std::unique_ptr<char[]> buf_a(new char[chunk]), buf_b(new char[chunk]);
    for (;;) {
        const ssize_t n = read_chunk(a, buf_a.get(), chunk);
        if (n < 0 || read_chunk(b, buf_b.get(), chunk) != n) return false;
        if (n == 0) return true;
        if (std::char_traits<char>::compare(buf_a.get(), buf_b.get(), static_cast<std::size_t>(n)) != 0) return false;
    }
}

int open_regular(int dir_fd, const std::string& name, struct stat& st) {
    const int fd = sys_openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (sys_fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        sys_close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int open_copy_of(int from_fd, const std::string& name, const struct stat& source, int to_fd,
                 const std::string& to_name, struct stat& copy) {
    if (!S_ISREG(source.st_mode)) return -1;
    struct stat from {};
    fd_guard in(open_regular(from_fd, name, from));
    // The file looked at, not another one put under its name since.
    if (in.fd < 0 || changed_since(source, from)) return -1;
    fd_guard there(open_regular(to_fd, to_name, copy));
    if (there.fd < 0 || same_file(copy, from)) return -1;
    if (copy.st_size != from.st_size || !same_time_on_its_drive(copy.st_mtim, from.st_mtim)) return -1;
    if (!same_bytes(in.fd, there.fd)) return -1;
    return there.release();
}

}  // namespace posix
