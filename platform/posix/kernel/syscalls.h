// Every system call the POSIX layer makes goes through one table of function pointers, so that a
// test can count the calls, fail chosen ones with a chosen errno, or abort the process at the
// N-th one, and so see the real layer meet EXDEV, EACCES, ENOSPC, EROFS or EIO where the disk
// would rarely give them. The layer calls the `sys_*` wrappers below, never the C library.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>

namespace posix {

// What a call kind is, for the tests that count and fail calls by it: a real system call (the
// clock is none where the vDSO serves it), one that can change a file system (opens, which may
// create; writes, renames, links, removals, new folders, mode and time changes, copies), a rename.
struct call_is {
    static constexpr unsigned vdso = 0;
    static constexpr unsigned real = 1;
    static constexpr unsigned changing = 2 | real;
    static constexpr unsigned renaming = 4 | changing;
};

// Every call kind, once: its name, what it returns, its parameters, the arguments that pass them
// on, what its wrapper returns when a fault fails it (`never_fails` for a call that cannot
// fail), the C library's function behind it, and what it is (`call_is`). The kinds, the
// table's slots, the wrappers, the names and the properties below are all made from this list,
// so a kind cannot lack any of them.
#define POSIX_SYSCALLS(X)                                                                          \
    X(open, int, (const char* path, int flags, mode_t mode), (path, flags, mode),                  \
      -1, ::open, call_is::changing)                                                               \
    X(openat, int, (int dirfd, const char* path, int flags, mode_t mode), (dirfd, path, flags, mode), -1, \
      ::openat, call_is::changing)                                                                \
    X(close, int, (int fd), (fd), -1, ::close, call_is::real)                                      \
    X(read, ssize_t, (int fd, void* buf, size_t count), (fd, buf, count), -1, ::read, call_is::real) \
    X(write, ssize_t, (int fd, const void* buf, size_t count), (fd, buf, count),                   \
      -1, ::write, call_is::changing)                                                              \
    X(fsync, int, (int fd), (fd), -1, ::fsync, call_is::real)                                      \
    X(renameat2, int,                                                                              \
      (int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags),  \
      (olddirfd, oldpath, newdirfd, newpath, flags), -1, ::renameat2, call_is::renaming)           \
    X(renameat, int, (int olddirfd, const char* oldpath, int newdirfd, const char* newpath),       \
      (olddirfd, oldpath, newdirfd, newpath), -1, ::renameat, call_is::renaming)                   \
    X(mkdirat, int, (int dirfd, const char* path, mode_t mode), (dirfd, path, mode),               \
      -1, ::mkdirat, call_is::changing)                                                            \
    X(unlinkat, int, (int dirfd, const char* path, int flags), (dirfd, path, flags),               \
      -1, ::unlinkat, call_is::changing)                                                           \
    X(lstat, int, (const char* path, struct stat* st), (path, st), -1, ::lstat, call_is::real)     \
    X(stat, int, (const char* path, struct stat* st), (path, st), -1, ::stat, call_is::real)       \
    X(fstat, int, (int fd, struct stat* st), (fd, st), -1, ::fstat, call_is::real)                 \
    X(fstatat, int, (int dirfd, const char* path, struct stat* st, int flags), (dirfd, path, st, flags), \
      -1, ::fstatat, call_is::real)                                                                \
    X(statx, int, (int dirfd, const char* path, int flags, unsigned int mask, struct statx* stx),  \
      (dirfd, path, flags, mask, stx), -1, ::statx, call_is::real)                                 \
    X(getdents64, ssize_t, (int fd, void* buf, size_t count), (fd, buf, count),                    \
      -1, ::getdents64, call_is::real)                                                             \
    X(readlinkat, ssize_t, (int dirfd, const char* path, char* buf, size_t size), (dirfd, path, buf, size), \
      -1, ::readlinkat, call_is::real)                                                             \
    X(symlinkat, int, (const char* target, int newdirfd, const char* linkpath), (target, newdirfd, linkpath), \
      -1, ::symlinkat, call_is::changing)                                                          \
    X(fchmod, int, (int fd, mode_t mode), (fd, mode), -1, ::fchmod, call_is::changing)             \
    X(futimens, int, (int fd, const struct timespec times[2]), (fd, times),                        \
      -1, ::futimens, call_is::changing)                                                           \
    X(getcwd, char*, (char* buf, size_t size), (buf, size), nullptr, ::getcwd, call_is::real)      \
    X(realpath, char*, (const char* path, char* resolved), (path, resolved),                       \
      nullptr, ::realpath, call_is::real)                                                          \
    /* Not a system call where the vDSO serves it; listed so that a test can set the clock. */     \
    X(clock_gettime, int, (clockid_t clock, struct timespec* tp), (clock, tp),                     \
      -1, ::clock_gettime, call_is::vdso)                                                          \
    X(geteuid, uid_t, (), (), never_fails, ::geteuid, call_is::real)                               \
    /* openat(dirfd, ".", O_TMPFILE | flags, mode): an unnamed file in a folder, apart from other  \
       opens so that a test can take O_TMPFILE away as a file system without it does. */           \
    X(open_tmpfile, int, (int dirfd, int flags, mode_t mode), (dirfd, flags, mode),                \
      -1, open_unnamed_file, call_is::changing)                                                    \
    X(linkat, int, (int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags), \
      (olddirfd, oldpath, newdirfd, newpath, flags), -1, ::linkat, call_is::changing)              \
    X(syncfs, int, (int fd), (fd), -1, ::syncfs, call_is::real)                                    \
    X(copy_file_range, ssize_t,                                                                    \
      (int fd_in, off_t* off_in, int fd_out, off_t* off_out, size_t len, unsigned int flags),      \
      (fd_in, off_in, fd_out, off_out, len, flags), -1, ::copy_file_range, call_is::changing)      \
    X(sendfile, ssize_t, (int out_fd, int in_fd, off_t* offset, size_t count), (out_fd, in_fd, offset, count), \
      -1, ::sendfile, call_is::changing)                                                           \
    X(umask, mode_t, (mode_t mask), (mask), never_fails, ::umask, call_is::real)                   \
    X(flock, int, (int fd, int operation), (fd, operation), -1, ::flock, call_is::real)             \
    X(fstatfs, int, (int fd, struct statfs* buf), (fd, buf), -1, ::fstatfs, call_is::real) \
    X(sigprocmask, int, (int how, const sigset_t* set, sigset_t* old), (how, set, old),            \
      -1, ::sigprocmask, call_is::real)                                                            \
    X(ppoll, int, (struct pollfd* fds, nfds_t nfds, const struct timespec* timeout, const sigset_t* mask), \
      (fds, nfds, timeout, mask), -1, ::ppoll, call_is::real)                                      \
    X(dup2, int, (int oldfd, int newfd), (oldfd, newfd), -1, ::dup2, call_is::real)

#define POSIX_SYSCALL_KIND(kind, ret, params, args, on_fault, libc, is) kind,
enum class sys : int { POSIX_SYSCALLS(POSIX_SYSCALL_KIND) count_ };
#undef POSIX_SYSCALL_KIND

inline constexpr int syscall_kinds = static_cast<int>(sys::count_);

// The name of a call kind, as a test prints it ("renameat2").
const char* syscall_name(sys which);

#define POSIX_SYSCALL_IS(kind, ret, params, args, on_fault, libc, is) is,
inline constexpr unsigned syscall_properties[] = {POSIX_SYSCALLS(POSIX_SYSCALL_IS)};
#undef POSIX_SYSCALL_IS

constexpr bool is_real_call(sys which) {
    return (syscall_properties[static_cast<int>(which)] & call_is::real) != 0;
}
constexpr bool changes_disk(sys which) {
    return (syscall_properties[static_cast<int>(which)] & (call_is::changing & ~call_is::real)) != 0;
}
constexpr bool is_rename(sys which) {
    return (syscall_properties[static_cast<int>(which)] & (call_is::renaming & ~call_is::changing)) != 0;
}

#define POSIX_SYSCALL_SLOT(kind, ret, params, args, on_fault, libc, is) ret(*kind) params;
struct syscall_table {
    POSIX_SYSCALLS(POSIX_SYSCALL_SLOT)
};
#undef POSIX_SYSCALL_SLOT

// The table in force. A test may replace entries; `reset_syscalls` puts the C library back.
syscall_table& syscalls();
const syscall_table& default_syscalls();  // the C library's, for a test's table to pass calls on to
void reset_syscalls();

// Counting. Every call through a wrapper counts, including those a fault stops.
long syscall_count(sys which);
long syscall_total();  // every real call (is_real_call)
void reset_syscall_counts();

// Faults, as data. A rule counts the calls it selects (one kind, or every kind that is all of
// `is`), from the last reset of the counts, and acts at its `nth`, and with `onwards` at every
// later one: it fails the call unrun with `error`, or aborts the process there (the disk as a
// crash at that call leaves it), or raises a signal there and lets the call run.
struct syscall_fault {
    sys which = sys::count_;  // count_: every kind with the properties `is`
    unsigned is = call_is::real;
    long nth = 0;
    bool onwards = false;
    int error = 0;
    bool abort_process = false;
    int raise_signal = 0;
};
void add_syscall_fault(const syscall_fault& rule);
// The calls a rule of that selection has counted so far.
long syscall_count_of(sys which, unsigned is);

// The common rules, by kind. `reset_syscall_faults` clears every rule and the gate.
void fail_syscall(sys which, long nth, int error, bool onwards = false);
void abort_at_syscall(sys which, long nth);
void reset_syscall_faults();

// A gate sees every call before it runs, after the rules, with its kind and its 1-based number
// among the calls of that kind; it returns 0 to let the call run, or an errno value to fail it
// unrun. Tests hold a run at a chosen call through it, or watch the calls go by.
using syscall_gate = int (*)(sys which, long nth);
void set_syscall_gate(syscall_gate gate);

// The wrappers the layer calls. Each counts, consults the faults, then calls the table.
#define POSIX_SYSCALL_WRAPPER(kind, ret, params, args, on_fault, libc, is) ret sys_##kind params;
POSIX_SYSCALLS(POSIX_SYSCALL_WRAPPER)
#undef POSIX_SYSCALL_WRAPPER

inline int sys_open(const char* path, int flags) { return sys_open(path, flags, 0); }
inline int sys_openat(int dirfd, const char* path, int flags) { return sys_openat(dirfd, path, flags, 0); }

// Writes the whole buffer, retrying short writes and EINTR. False on failure (errno set).
bool write_all(int fd, const void* buf, size_t count);

// Closes a descriptor at scope exit.
struct fd_guard {
    int fd = -1;
    explicit fd_guard(int f = -1) : fd(f) {}
    ~fd_guard() {
        if (fd >= 0) sys_close(fd);
    }
    fd_guard(const fd_guard&) = delete;
    fd_guard& operator=(const fd_guard&) = delete;
    // Hands the descriptor on to the caller, who closes it.
    int release() {
        const int f = fd;
        fd = -1;
        return f;
    }
};

}  // namespace posix
