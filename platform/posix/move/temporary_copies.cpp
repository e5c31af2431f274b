#include "platform/posix/move/temporary_copies.h"

#include <dirent.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/posix/move/dir_listing.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/move/file_identity.h"

namespace posix {
namespace {

constexpr std::string_view prefix = ".tivalde-partial-";

constexpr struct timespec unfinished_mark = {946684800, 0};  // 2000-01-01 00:00:00 UTC

std::string hex(std::uint64_t v) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
    return buf;
}

bool marked(const struct stat& st) {
    return st.st_atim.tv_sec == unfinished_mark.tv_sec && st.st_atim.tv_nsec == unfinished_mark.tv_nsec;
}

// Whether `s` is one or more characters, each of `alphabet`.
bool made_of(std::string_view s, std::string_view alphabet) {
    return !s.empty() && s.find_first_not_of(alphabet) == std::string_view::npos;
}

constexpr std::string_view hex_digits = "0123456789abcdef";
constexpr std::string_view decimal_digits = "0123456789";

// Whether the name has the exact form temporary_name makes.
bool temporary_form(std::string_view name) {
    if (name.substr(0, prefix.size()) != prefix) return false;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || !made_of(name.substr(0, dash), hex_digits)) return false;
    name.remove_prefix(dash + 1);
    const std::size_t number = name.find('-');
    if (number == std::string_view::npos) return made_of(name, hex_digits);
    return made_of(name.substr(0, number), hex_digits) && made_of(name.substr(number + 1), decimal_digits);
}

// Removes the file under `name` when no living run holds it, the name still stands for it, and
// `unfinished` says so of its status.
template <typename Unfinished>
bool remove_if_left(int dir_fd, const std::string& name, const std::set<std::string>& arrived,
                    Unfinished unfinished) {
    if (arrived.count(name)) return false;
    fd_guard left(sys_openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (left.fd < 0 || sys_fstat(left.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (sys_flock(left.fd, LOCK_EX | LOCK_NB) != 0) return false;
    if (!names_this_file(dir_fd, name, st) || !unfinished(st)) return false;
    return sys_unlinkat(dir_fd, name.c_str(), 0) == 0;
}

}  // namespace

std::string temporary_name(const struct stat& source, int n) {
    std::string name = std::string(prefix) + hex(source.st_dev) + "-" + hex(source.st_ino);
    return n == 0 ? name : name + "-" + std::to_string(n);
}

int make_temporary(int dir_fd, const std::string& name, struct stat& made) {
    const int fd = sys_openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    int error = 0;
    const struct timespec mark[2] = {unfinished_mark, {0, UTIME_OMIT}};
    if (sys_flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        error = EAGAIN;
    } else if (sys_fstat(fd, &made) != 0 || sys_futimens(fd, mark) != 0) {
        error = errno;
        if (names_this_file(dir_fd, name, fd)) sys_unlinkat(dir_fd, name.c_str(), 0);
    } else {
        return fd;
    }
    sys_close(fd);
    errno = error;
    return -1;
}

bool names_this_file(int dir_fd, const std::string& name, const struct stat& made) {
    struct stat there {};
    return sys_fstatat(dir_fd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && same_file(there, made);
}

bool names_this_file(int dir_fd, const std::string& name, int fd) {
    struct stat open_file {};
    return sys_fstat(fd, &open_file) == 0 && names_this_file(dir_fd, name, open_file);
}

bool remove_leftover(int dir_fd, const std::string& name, const struct stat& source,
                     const std::set<std::string>& arrived) {
    return remove_if_left(dir_fd, name, arrived, [&](const struct stat& st) {
        return st.st_nlink > 1 || st.st_size == 0 || marked(st) || st.st_size <= source.st_size;
    });
}

void remove_unfinished_copies(int dir_fd, const std::set<std::string>& arrived) {
    fd_guard again(sys_openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (again.fd < 0) return;
    auto listing = std::make_unique<dir_listing>();
    open_listing(*listing, again.fd);
    std::vector<std::string> found;
    dir_entry e{};
    while (next_entry(*listing, e))
        if ((e.type == DT_REG || e.type == DT_UNKNOWN) && temporary_form(e.name)) found.emplace_back(e.name);
    for (const std::string& name : found)
        remove_if_left(dir_fd, name, arrived,
                       [](const struct stat& st) { return st.st_nlink > 1 || st.st_size == 0 || marked(st); });
}

}  // namespace posix
