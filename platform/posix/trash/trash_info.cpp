#include "platform/posix/trash/trash_info.h"

#include <cerrno>
#include <ctime>

#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/trash/trash_names.h"

namespace posix {
namespace {

constexpr std::size_t name_max = 255;

bool unreserved_byte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '~' || c == '/' || c == '-';
}

std::string percent_encoded(std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved_byte(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

// Local time as YYYY-MM-DDThh:mm:ss, nothing more: the one form every reader parses.
std::string deletion_date() {
    struct timespec now {};
    sys_clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    const time_t seconds = now.tv_sec;
    if (!localtime_r(&seconds, &local)) return "9999-12-31T23:59:59";
    char buf[32];
    if (std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local) != 19) return "9999-12-31T23:59:59";
    return buf;
}

}  // namespace

std::string info_file_text(std::string_view original_path) {
    return "[Trash Info]\nPath=" + percent_encoded(original_path) + "\nDeletionDate=" + deletion_date() + "\n";
}

int reserve_info_file(int info_fd, int files_fd, const std::string& item_name, const std::string& content,
                      std::string& chosen) {
    std::size_t limit = name_max - info_suffix.size();
    for (int n = 1; n <= 10000; ++n) {
        const std::string base = shortened_name(item_name, limit);
        const std::string candidate = n == 1 ? base : shortened_name(numbered_name(base, n), limit);
        struct stat st {};
        if (sys_fstatat(files_fd, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (errno != ENOENT) return errno;  // never take a name we cannot see is free
        const std::string info_name = candidate + std::string(info_suffix);
        const int fd = sys_openat(info_fd, info_name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            if (errno == ENAMETOOLONG && limit > 16) {
                limit -= 16;
                --n;
                continue;
            }
            return errno;
        }
        const bool written = write_all(fd, content.data(), content.size()) && sys_fsync(fd) == 0;
        const int write_error = written ? 0 : errno;
        const bool closed = sys_close(fd) == 0;
        if (!written || !closed) {
            const int error = written ? errno : write_error;
            sys_unlinkat(info_fd, info_name.c_str(), 0);
            return error ? error : EIO;
        }
        chosen = candidate;
        return 0;
    }
    return EEXIST;
}

}  // namespace posix
