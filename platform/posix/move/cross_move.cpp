#include "platform/posix/move/cross_move.h"

#include <dirent.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/posix/move/file_changes.h"
#include "platform/posix/move/file_identity.h"
#include "platform/posix/move/move_clash.h"
#include "platform/posix/move/move_errors.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/move/temporary_copies.h"
#include "platform/posix/kernel/windows_paths.h"

namespace posix {
namespace {

// Copies held open at once, and their bytes, before the batch is made durable: enough that one
// sync serves a thousand small files. Where the limit on open files is lower, the batch goes
// as soon as an open meets it.
constexpr std::size_t batch_files = 1000;
constexpr std::uint64_t batch_bytes = std::uint64_t{1} << 30;

void close_copy(cross_entry& e) {
    if (e.fd >= 0) sys_close(e.fd);
    e.fd = -1;
}

// An entry that does not go: its copy is dropped, the file it was to replace comes back.
void drop(cross_batch& b, cross_entry& e) {
    if (e.kind == copy_kind::named && !e.placed && names_this_file(b.to->dir_fd, e.temp_name, e.copy))
        sys_unlinkat(b.to->dir_fd, e.temp_name.c_str(), 0);
    close_copy(e);
    put_back(*b.to, e.to_name, e.displaced);
}

// A placed copy whose source cannot go: it is taken out again, so that the file stays in one
// place, where it was, as when a rename is refused. Only the copy itself is removed.
void take_back(cross_batch& b, cross_entry& e) {
    struct stat there {};
    const bool ours = e.kind == copy_kind::link
                          ? sys_fstatat(b.to->dir_fd, e.to_name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISLNK(there.st_mode)
                      : e.kind == copy_kind::named ? names_this_file(b.to->dir_fd, e.to_name, e.copy)
                                                   : e.fd >= 0 && names_this_file(b.to->dir_fd, e.to_name, e.fd);
    if (ours) sys_unlinkat(b.to->dir_fd, e.to_name.c_str(), 0);
    const auto linked = b.linked_names.find(identity_of(e.before));
    if (linked != b.linked_names.end() && linked->second == e.to_name) b.linked_names.erase(linked);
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

// What killed runs left unfinished in the target, cleared once a move: before the first copy
// under a temporary name, or once the target proves to hold a killed move's whole copy, when a
// kill inside that move's last renames may have left a temporary name beside it.
void sweep_once(cross_batch& b) {
    if (b.swept) return;
    b.swept = true;
    remove_unfinished_copies(b.to->dir_fd, b.arrived);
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
    sweep_once(b);
    constexpr int names_to_try = 100;
    for (int n = 0; n < names_to_try && e.fd < 0; ++n) {
        e.temp_name = temporary_name(e.before, n);
        // Taken in the batch: by the copy of another name of one file, or by a source that bears
        // this very name.
        if (b.names.count(e.temp_name)) continue;
        for (int attempt = 0; attempt < clash_tries && e.fd < 0; ++attempt) {
            e.fd = make_temporary(b.to->dir_fd, e.temp_name, e.copy);
            if (e.fd >= 0) break;
            const int error = errno;
            if (error == EAGAIN || flushed_for_descriptors(job, b, error)) continue;
            if (error != EEXIST) return error;
            if (!remove_leftover(b.to->dir_fd, e.temp_name, e.before, b.arrived)) break;  // someone's: the next name
        }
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
    // A copy under a temporary name was made for its owner alone; it has its own bits before
    // it takes its name, so that it never stands there in a state its owner cannot read.
    const bool mode_differs = e.kind == copy_kind::named || (mode & ~*job.umask) != mode || (mode & 07000);
    if (!error && mode_differs && sys_fchmod(e.fd, mode) != 0) error = errno;
    if (!error && sys_futimens(e.fd, times) != 0) error = errno;
    return error;
}

// A source with other names, one of which already arrived: the entry becomes another name of
// that file, as the source was, and its own copy goes. ENOTSUP where that cannot be (the copy
// goes in then), else 0 or the errno (EEXIST: the name is taken).
int link_to_another_name(cross_batch& b, cross_entry& e) {
    if (e.before.st_nlink < 2 || !b.target_has_links) return ENOTSUP;
    const auto first = b.linked_names.find(identity_of(e.before));
    if (first == b.linked_names.end()) return ENOTSUP;
    if (sys_linkat(b.to->dir_fd, first->second.c_str(), b.to->dir_fd, e.to_name.c_str(), 0) != 0) {
        const int error = errno;
        if (error == EEXIST) return error;
        if (no_links_here(error)) b.target_has_links = false;
        return ENOTSUP;  // the first name went meanwhile, or there are no links: the copy goes in
    }
    if (e.kind == copy_kind::named && names_this_file(b.to->dir_fd, e.temp_name, e.copy))
        sys_unlinkat(b.to->dir_fd, e.temp_name.c_str(), 0);
    close_copy(e);
    // Held open as a copy is, so that a source that cannot go takes back only this name.
    e.kind = copy_kind::unnamed;
    e.fd = sys_openat(b.to->dir_fd, e.to_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return 0;
}

// Step 4 for one entry. 0, or the errno (EEXIST: the name was taken meanwhile).
int link_into_place(move_job& job, cross_batch& b, cross_entry& e) {
    const int to_fd = b.to->dir_fd;
    if (e.kind != copy_kind::link)
        if (const int error = link_to_another_name(b, e); error != ENOTSUP) return error;
    switch (e.kind) {
        case copy_kind::link:
            return sys_symlinkat(e.link_target.c_str(), to_fd, e.to_name.c_str()) == 0 ? 0 : errno;
        case copy_kind::named:
            // The lock keeps every other run from the copy; the look makes sure of it.
            if (!names_this_file(to_fd, e.temp_name, e.copy)) return ENOENT;
            return rename_no_replace(to_fd, e.temp_name.c_str(), to_fd, e.to_name.c_str(), &job.renames, &e.fd);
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
    const bool replace = e.replace;
    e.replace = false;
    const placing done = place_settling_clashes(job, place{b.from_fd, *b.from_dir}, e.name, &e.before, *b.to, e.to_name,
                                                replace, e.displaced, [&] { return link_into_place(job, b, e); });
    switch (done) {
        case placing::placed:
            e.placed = true;
            b.arrived.insert(e.to_name);
            if (e.before.st_nlink > 1) b.linked_names.emplace(identity_of(e.before), e.to_name);
            return;
        case placing::arrived: sweep_once(b); break;
        case placing::across: fail(job, EXDEV); break;  // a copy is made in the target folder itself
        case placing::not_placed: break;
    }
    drop(b, e);
}

// Removing one name of a source changes the status time of its other names: those still to go
// in this batch take the new time, when nothing else of them changed.
void other_names_lost_one(cross_batch& b, const cross_entry& gone) {
    for (cross_entry& e : b.entries) {
        if (&e == &gone || !e.placed || !same_file(e.before, gone.before)) continue;
        struct stat now {};
        if (sys_fstatat(b.from_fd, e.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) continue;
        struct stat expected = e.before;
        expected.st_ctim = now.st_ctim;
        if (!changed_since(expected, now)) e.before.st_ctim = now.st_ctim;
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
    // No name left: another run that found this copy whole is taking the source away at this
    // very moment (a look that meets an unlink sees the file so). The copy stays.
    if (now.st_nlink == 0 && e.before.st_nlink != 0) return;
    if (changed_since(e.before, now)) {
        fail(job, move_error_source_changed);
        take_back(b, e);
        return;
    }
    // A file renamed over the source after this last look would go with it. Closing that
    // window would take the source to a private name first, a state of its own that a kill
    // would leave behind; the window stays, one call wide.
    if (sys_unlinkat(b.from_fd, e.name.c_str(), 0) != 0) {
        const int error = errno;
        // Gone since the look: another run found this copy whole and took the source away
        // (to the trash), so the copy at the target must stay.
        if (error == ENOENT) return;
        fail(job, error);
        take_back(b, e);
        return;
    }
    if (e.before.st_nlink > 1) other_names_lost_one(b, e);
}

// A FUSE daemon need not pass a sync of its whole file system on to its device (exfat-fuse
// does not), while it does flush for an fsync of a file: there each copy is fsynced itself.
constexpr decltype(statfs::f_type) fuse_magic = 0x65735546;

// Step 3: the copies' bytes on disk. 0 or the errno.
int make_copies_durable(cross_batch& b) {
    struct statfs fs {};
    if (sys_fstatfs(b.to->dir_fd, &fs) != 0) return errno;
    if (fs.f_type != fuse_magic) return sys_syncfs(b.to->dir_fd) == 0 ? 0 : errno;
    for (const cross_entry& e : b.entries)
        if (e.fd >= 0 && sys_fsync(e.fd) != 0) return errno;
    return 0;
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
            const clash_answer answer = settle_clash(job, place{b.from_fd, *b.from_dir}, e.name, e.before, *b.to, to_name);
            if (answer == clash_answer::arrived) sweep_once(b);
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
    const int synced = any_copy ? make_copies_durable(b) : 0;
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
