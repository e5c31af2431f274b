/*
 * Walks folder trees with lstat into a map from path to entry, and compares and describes the
 * entries. snapshot and snapshot_all both feed the recursive walk, which reduces file content and
 * link targets to a hash, so that two snapshots can be compared without keeping the bytes. The
 * path helpers at the end work on text alone and never touch the disk.
 */
#include "tests/lost/tree_snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace lost {
namespace {

constexpr std::uint64_t fnv_offset = 1469598103934665603ULL;
constexpr std::uint64_t fnv_prime = 1099511628211ULL;

// Carries on from the running hash h, so a file read in pieces gives the same result however the
// reads split it.
std::uint64_t fnv(std::uint64_t h, const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= fnv_prime;
    }
    return h;
}

std::uint64_t hash_file(const std::string& path) {
    // O_NOFOLLOW makes the open fail if a link has taken the file's place since the lstat, so a
    // target's content is never hashed as the file's.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    std::uint64_t h = fnv_offset;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        h = fnv(h, buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return h;
}

void walk(const std::string& path, tree& out) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    entry e;
    e.mode = st.st_mode & 07777;
    if (S_ISLNK(st.st_mode)) {
        e.kind = entry_kind::link;
        std::vector<char> buf(static_cast<std::size_t>(st.st_size) + 1);
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n >= 0) e.link_target.assign(buf.data(), static_cast<std::size_t>(n));
        e.size = e.link_target.size();
        e.hash = fnv(fnv_offset, e.link_target.data(), e.link_target.size());
        out[path] = e;
        return;
    }
    if (S_ISREG(st.st_mode)) {
        e.kind = entry_kind::file;
        e.size = static_cast<std::uint64_t>(st.st_size);
        e.hash = hash_file(path);
        out[path] = e;
        return;
    }
    // Fifos, sockets and devices keep the default kind, size and hash and are not opened, as
    // opening a fifo can block.
    if (!S_ISDIR(st.st_mode)) {
        out[path] = e;
        return;
    }
    e.kind = entry_kind::folder;
    out[path] = e;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return;
    // The names are collected and the folder closed before going deeper, so one directory stream
    // is open at a time whatever the depth.
    std::vector<std::string> names;
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) walk(path + "/" + name, out);
}

}  // namespace

tree snapshot(const std::string& root) {
    tree out;
    walk(root, out);
    return out;
}

tree snapshot_all(const std::initializer_list<std::string>& roots) {
    tree out;
    for (const std::string& root : roots) walk(root, out);
    return out;
}

bool same_item(const entry& a, const entry& b) {
    if (a.kind != b.kind) return false;
    // Folders carry no size or hash of their own; what they hold is compared through its own
    // entries.
    if (a.kind == entry_kind::folder) return true;
    return a.size == b.size && a.hash == b.hash && a.link_target == b.link_target;
}

bool unchanged(const entry& a, const entry& b) { return same_item(a, b) && a.mode == b.mode; }

std::string describe(const entry& e) {
    switch (e.kind) {
        case entry_kind::file: return "file of " + std::to_string(e.size) + " bytes";
        case entry_kind::folder: return "folder";
        case entry_kind::link: return "link to '" + e.link_target + "'";
        case entry_kind::other: return "special file";
    }
    return "?";
}

bool is_at_or_below(const std::string& path, const std::string& root) {
    if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
    // The slash test stops a mere name prefix from matching: "/a/bc" begins with "/a/b", but the
    // character after it is 'c'.
    return path.size() == root.size() || path[root.size()] == '/';
}

std::string relative_to(const std::string& path, const std::string& root) {
    return path.size() == root.size() ? std::string() : path.substr(root.size() + 1);
}

std::string parent_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace lost
