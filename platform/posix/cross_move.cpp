#include "platform/posix/cross_move.h"

#include <dirent.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/posix/move_errors.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/windows_paths.h"

namespace posix {
namespace {

// Copies held open at once, and their bytes, before the batch is made durable: enough that one
// sync serves a thousand small files. Where the limit on open files is lower, the batch goes
// as soon as an open meets it.
constexpr std::size_t batch_files = 1000;
constexpr std::uint64_t batch_bytes = std::uint64_t{1} << 30;

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the source is still the file that was copied, as it was.
bool unchanged(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           same_time(a.st_mtim, b.st_mtim) && same_time(a.st_ctim, b.st_ctim);
}

std::string hex(std::uint64_t v) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
    return buf;
}

// Where a file system has no O_TMPFILE: a name made of the source's own identity, so that a
// later run that copies the same file meets what an interrupted run left of it. Such a copy
// keeps no permission bits at all until it goes into place; only a file that has none, and no
// other name, and is no larger than the source, is taken for one. Anything else under that
// name belongs to someone: the copy takes a numbered name beside it.
std::string temporary_name(const struct stat& source, int n) {
    std::string name = ".tivalde-partial-" + hex(source.st_dev) + "-" + hex(source.st_ino);
    return n == 0 ? name : name + "-" + std::to_string(n);
}

bool left_by_an_interrupted_copy(int dir_fd, const std::string& name, const struct stat& source) {
    struct stat left {};
    return sys_fstatat(dir_fd, name.c_str(), &left, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(left.st_mode) &&
           (left.st_mode & 07777) == 0 && left.st_nlink == 1 && left.st_size <= source.st_size;
}

void close_copy(cross_entry& e) {
    if (e.fd >= 0) sys_close(e.fd);
    e.fd = -1;
}

// An entry that does not go: its copy is dropped, the file it was to replace comes back.
void drop(cross_batch& b, cross_entry& e) {
    close_copy(e);
    if (e.kind == copy_kind::named && !e.placed) sys_unlinkat(b.to->dir_fd, e.temp_name.c_str(), 0);
    put_back(*b.to, e.to_name, e.displaced);
}

// A placed copy whose source cannot go: it is taken out again, so that the file stays in one
// place, where it was, as when a rename is refused. Only the copy itself is removed.
void take_back(cross_batch& b, cross_entry& e) {
    struct stat there {}, copy {};
    const bool ours = sys_fstatat(b.to->dir_fd, e.to_name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                      (e.kind == copy_kind::link ? S_ISLNK(there.st_mode)
                                                 : e.fd >= 0 && sys_fstat(e.fd, &copy) == 0 &&
                                                       copy.st_ino == there.st_ino && copy.st_dev == there.st_dev);
    if (ours) sys_unlinkat(b.to->dir_fd, e.to_name.c_str(), 0);
    put_back(*b.to, e.to_name, e.displaced);
}

// Too many open files: the batch goes now, closing its copies, and the open may be tried again.
bool flushed_for_descriptors(move_job& job, cross_batch& b, int open_error) {
    if ((open_error != EMFILE && open_error != ENFILE) || b.entries.empty()) return false;
    cross_flush(job, b);
    return true;
}

// The source: a regular file opened for reading (`in`), or a link read. 0 or the errno.
int read_source(move_job& job, cross_batch& b, cross_entry& e, unsigned char type, int& in) {
    const int from_fd = b.from_fd;
    if (type != DT_LNK && type != DT_DIR) {
        const auto open_source = [&] {
            return sys_openat(from_fd, e.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        };
        in = open_source();
        if (in < 0 && flushed_for_descriptors(job, b, errno)) in = open_source();
        if (in >= 0) {
            if (sys_fstat(in, &e.before) != 0) return errno;
            if (S_ISREG(e.before.st_mode)) return 0;
            return S_ISDIR(e.before.st_mode) ? EXDEV : ENOTSUP;
        }
        if (errno != ELOOP) return errno;
    }
    if (sys_fstatat(from_fd, e.name.c_str(), &e.before, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(e.before.st_mode)) return EXDEV;  // folders move across file systems nowhere here
    if (!S_ISLNK(e.before.st_mode)) return ENOTSUP;
    char target[PATH_MAX];
    const ssize_t len = sys_readlinkat(from_fd, e.name.c_str(), target, sizeof target);
    if (len < 0) return errno;
    if (static_cast<std::size_t>(len) >= sizeof target) return ENAMETOOLONG;
    e.kind = copy_kind::link;
    e.link_target.assign(target, static_cast<std::size_t>(len));
    return 0;
}

// An empty file in the target folder for the copy: unnamed where the file system allows.
int open_copy(move_job& job, cross_batch& b, cross_entry& e, mode_t mode) {
    if (!job.no_tmpfile) {
        e.fd = sys_open_tmpfile(b.to->dir_fd, O_WRONLY | O_CLOEXEC, mode);
        if (e.fd < 0 && flushed_for_descriptors(job, b, errno)) e.fd = sys_open_tmpfile(b.to->dir_fd, O_WRONLY | O_CLOEXEC, mode);
        if (e.fd >= 0) return 0;
        if (errno != EOPNOTSUPP && errno != EISDIR) return errno;
        job.no_tmpfile = true;
    }
    e.kind = copy_kind::named;
    constexpr int names_to_try = 100;
    for (int n = 0; n < names_to_try; ++n) {
        e.temp_name = temporary_name(e.before, n);
        // Two names of one file, or a source that bears this very name: the batch goes first.
        if (b.names.count(e.temp_name)) cross_flush(job, b);
        int error = 0;
        for (bool retried = false;;) {
            e.fd = sys_openat(b.to->dir_fd, e.temp_name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
            if (e.fd >= 0) break;
            error = errno;
            if (retried) break;
            retried = true;
            if (flushed_for_descriptors(job, b, error)) continue;
            if (error != EEXIST || !left_by_an_interrupted_copy(b.to->dir_fd, e.temp_name, e.before)) break;
            if (sys_unlinkat(b.to->dir_fd, e.temp_name.c_str(), 0) != 0) return errno;
        }
        if (e.fd >= 0) break;
        if (error != EEXIST) return error;
    }
    if (e.fd < 0) return EEXIST;
    b.names.insert(e.temp_name);
    return 0;
}

// The copy of a regular file, with the source's permission bits and times. 0 or the errno.
int copy_file(move_job& job, cross_batch& b, cross_entry& e, int in) {
    const mode_t mode = e.before.st_mode & 07777;
    if (const int error = open_copy(job, b, e, mode)) return error;
    if (!job.umask) {
        job.umask = sys_umask(0);
        sys_umask(*job.umask);
    }
    int error = copy_bytes(job.copying, in, e.fd, e.before.st_size);
    if (error == ENODATA) error = move_error_source_changed;  // it shrank meanwhile
    const struct timespec times[2] = {e.before.st_atim, e.before.st_mtim};
    const bool mode_differs = e.kind == copy_kind::unnamed && ((mode & ~*job.umask) != mode || (mode & 07000));
    if (!error && mode_differs && sys_fchmod(e.fd, mode) != 0) error = errno;
    if (!error && sys_futimens(e.fd, times) != 0) error = errno;
    return error;
}

// Step 4 for one entry. 0, or the errno (EEXIST: the name was taken meanwhile).
int link_into_place(move_job& job, cross_batch& b, cross_entry& e) {
    const int to_fd = b.to->dir_fd;
    switch (e.kind) {
        case copy_kind::link:
            return sys_symlinkat(e.link_target.c_str(), to_fd, e.to_name.c_str()) == 0 ? 0 : errno;
        case copy_kind::named:
            return rename_no_replace(to_fd, e.temp_name.c_str(), to_fd, e.to_name.c_str());
        case copy_kind::unnamed: break;
    }
    if (!job.link_through_proc) {
        if (sys_linkat(e.fd, "", to_fd, e.to_name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        // Linking a descriptor itself takes a privilege; its name below /proc does not.
        if (errno != ENOENT && errno != EPERM) return errno;
        job.link_through_proc = true;
    }
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", e.fd);
    return sys_linkat(AT_FDCWD, path, to_fd, e.to_name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

void place_entry(move_job& job, cross_batch& b, cross_entry& e) {
    for (int attempt = 0;; ++attempt) {
        if (e.replace) {
            e.replace = false;
            const int error = displace(*b.to, e.to_name, e.displaced);
            if (error && error != ENOENT) {
                fail(job, error);
                drop(b, e);
                return;
            }
        }
        const int error = link_into_place(job, b, e);
        if (error == 0) {
            e.placed = true;
            // A copy under a temporary name gets its permission bits only once in place, so that
            // a kill before leaves it recognisable as a leftover (a kill just after leaves it
            // in place with none, its source still whole beside it).
            if (e.kind == copy_kind::named && sys_fchmod(e.fd, e.before.st_mode & 07777) != 0) {
                fail(job, errno);
                take_back(b, e);
                e.placed = false;
            }
            return;
        }
        clash_answer answer = clash_answer::failed;
        if (error == EEXIST && attempt < 3)
            answer = settle_clash(job, e.before, *b.to, e.to_name);
        else
            fail(job, error);
        if (answer == clash_answer::replace) e.replace = true;
        if (answer != clash_answer::replace && answer != clash_answer::gone) {
            drop(b, e);
            return;
        }
    }
}

// Step 6 for one placed entry.
void remove_source(move_job& job, cross_batch& b, cross_entry& e) {
    struct stat now {};
    if (sys_fstatat(b.from_fd, e.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        if (error == ENOENT) return;  // gone meanwhile: the copy is now its only place
        fail(job, error);
        take_back(b, e);
        return;
    }
    if (!unchanged(e.before, now)) {
        fail(job, move_error_source_changed);
        take_back(b, e);
        return;
    }
    if (sys_unlinkat(b.from_fd, e.name.c_str(), 0) != 0) {
        fail(job, errno);
        take_back(b, e);
    }
}

}  // namespace

cross_batch::~cross_batch() {
    for (cross_entry& e : entries) close_copy(e);
}

void cross_add(move_job& job, cross_batch& b, const std::string& name, unsigned char type,
               const std::string& to_name, std::optional<trashed_item> displaced) {
    if (b.names.count(to_name)) cross_flush(job, b);  // a temporary of the batch bears that name
    cross_entry e;
    e.name = name;
    e.to_name = to_name;
    e.displaced = std::move(displaced);
    fd_guard in;
    if (const int error = read_source(job, b, e, type, in.fd)) {
        fail(job, error);
        put_back(*b.to, e.to_name, e.displaced);
        return;
    }
    if (!e.displaced) {
        struct stat there {};
        if (sys_fstatat(b.to->dir_fd, to_name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
            const clash_answer answer = settle_clash(job, e.before, *b.to, to_name);
            if (answer != clash_answer::replace && answer != clash_answer::gone) return;
            e.replace = answer == clash_answer::replace;
        } else if (errno != ENOENT) {
            fail(job, errno);
            return;
        }
    }
    if (e.kind != copy_kind::link) {
        if (const int error = copy_file(job, b, e, in.fd)) {
            fail(job, error);
            drop(b, e);
            return;
        }
        b.bytes += static_cast<std::uint64_t>(e.before.st_size);
    }
    b.names.insert(to_name);
    b.entries.push_back(std::move(e));
    if (b.entries.size() >= batch_files || b.bytes >= batch_bytes) cross_flush(job, b);
}

void cross_flush(move_job& job, cross_batch& b) {
    if (b.entries.empty()) return;
    bool any_copy = false;
    for (const cross_entry& e : b.entries) any_copy = any_copy || e.kind != copy_kind::link;
    const int synced = any_copy && sys_syncfs(b.to->dir_fd) != 0 ? errno : 0;
    bool any_placed = false;
    for (cross_entry& e : b.entries) {
        if (synced) {
            fail(job, synced);
            drop(b, e);
            continue;
        }
        place_entry(job, b, e);
        any_placed = any_placed || e.placed;
    }
    const int folder_synced = any_placed && sys_fsync(b.to->dir_fd) != 0 ? errno : 0;
    for (cross_entry& e : b.entries) {
        if (!e.placed) continue;
        if (folder_synced) {
            fail(job, folder_synced);
            take_back(b, e);
        } else {
            remove_source(job, b, e);
        }
    }
    for (cross_entry& e : b.entries) close_copy(e);
    b.entries.clear();
    b.names.clear();
    b.bytes = 0;
}

}  // namespace posix
