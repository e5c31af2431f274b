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
#include <time.h>
#include <unistd.h>

#include <cstddef>

namespace posix {

// Every call kind, once: its name, what it returns, its parameters, the arguments that pass them
// on, what its wrapper returns when a fault fails it (`never_fails` for a call that cannot
// fail), and the C library's function behind it. The kinds, the table's slots, the wrappers and
// the names below are all made from this list, so a kind cannot lack any of them.
#define POSIX_SYSCALLS(X)                                                                         \
    X(open, int, (const char* path, int flags, mode_t mode), (path, flags, mode), -1, ::open)     \
    X(openat, int, (int dirfd, const char* path, int flags, mode_t mode), (dirfd, path, flags, mode), -1, \
      ::openat)                                                                                   \
    X(close, int, (int fd), (fd), -1, ::close)                                                    \
    X(read, ssize_t, (int fd, void* buf, size_t count), (fd, buf, count), -1, ::read)             \
    X(write, ssize_t, (int fd, const void* buf, size_t count), (fd, buf, count), -1, ::write)     \
    X(fsync, int, (int fd), (fd), -1, ::fsync)                                                    \
    X(renameat2, int,                                                                             \
      (int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags), \
      (olddirfd, oldpath, newdirfd, newpath, flags), -1, ::renameat2)                             \
    X(renameat, int, (int olddirfd, const char* oldpath, int newdirfd, const char* newpath),      \
      (olddirfd, oldpath, newdirfd, newpath), -1, ::renameat)                                     \
    X(mkdirat, int, (int dirfd, const char* path, mode_t mode), (dirfd, path, mode), -1, ::mkdirat) \
    X(unlinkat, int, (int dirfd, const char* path, int flags), (dirfd, path, flags), -1, ::unlinkat) \
    X(lstat, int, (const char* path, struct stat* st), (path, st), -1, ::lstat)                   \
    X(stat, int, (const char* path, struct stat* st), (path, st), -1, ::stat)                     \
    X(fstat, int, (int fd, struct stat* st), (fd, st), -1, ::fstat)                               \
    X(fstatat, int, (int dirfd, const char* path, struct stat* st, int flags), (dirfd, path, st, flags), \
      -1, ::fstatat)                                                                              \
    X(statx, int, (int dirfd, const char* path, int flags, unsigned int mask, struct statx* stx), \
      (dirfd, path, flags, mask, stx), -1, ::statx)                                               \
    X(getdents64, ssize_t, (int fd, void* buf, size_t count), (fd, buf, count), -1, ::getdents64) \
    X(readlinkat, ssize_t, (int dirfd, const char* path, char* buf, size_t size), (dirfd, path, buf, size), \
      -1, ::readlinkat)                                                                           \
    X(symlinkat, int, (const char* target, int newdirfd, const char* linkpath), (target, newdirfd, linkpath), \
      -1, ::symlinkat)                                                                            \
    X(fchmod, int, (int fd, mode_t mode), (fd, mode), -1, ::fchmod)                               \
    X(futimens, int, (int fd, const struct timespec times[2]), (fd, times), -1, ::futimens)       \
    X(getcwd, char*, (char* buf, size_t size), (buf, size), nullptr, ::getcwd)                    \
    X(realpath, char*, (const char* path, char* resolved), (path, resolved), nullptr, ::realpath) \
    /* Not a system call where the vDSO serves it; listed so that a test can set the clock. */    \
    X(clock_gettime, int, (clockid_t clock, struct timespec* tp), (clock, tp), -1, ::clock_gettime) \
    X(geteuid, uid_t, (), (), never_fails, ::geteuid)                                             \
    /* openat(dirfd, ".", O_TMPFILE | flags, mode): an unnamed file in a folder, apart from other \
       opens so that a test can take O_TMPFILE away as a file system without it does. */         \
    X(open_tmpfile, int, (int dirfd, int flags, mode_t mode), (dirfd, flags, mode), -1, open_unnamed_file) \
    X(linkat, int, (int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags), \
      (olddirfd, oldpath, newdirfd, newpath, flags), -1, ::linkat)                                \
    X(syncfs, int, (int fd), (fd), -1, ::syncfs)                                                  \
    X(copy_file_range, ssize_t,                                                                   \
      (int fd_in, off_t* off_in, int fd_out, off_t* off_out, size_t len, unsigned int flags),     \
      (fd_in, off_in, fd_out, off_out, len, flags), -1, ::copy_file_range)                        \
    X(sendfile, ssize_t, (int out_fd, int in_fd, off_t* offset, size_t count), (out_fd, in_fd, offset, count), \
      -1, ::sendfile)                                                                             \
    X(umask, mode_t, (mode_t mask), (mask), never_fails, ::umask)                                 \
    X(flock, int, (int fd, int operation), (fd, operation), -1, ::flock)                         \
    X(sigprocmask, int, (int how, const sigset_t* set, sigset_t* old), (how, set, old), -1, ::sigprocmask) \
    X(ppoll, int, (struct pollfd* fds, nfds_t nfds, const struct timespec* timeout, const sigset_t* mask), \
      (fds, nfds, timeout, mask), -1, ::ppoll)                                                \
    X(dup2, int, (int oldfd, int newfd), (oldfd, newfd), -1, ::dup2)

#define POSIX_SYSCALL_KIND(kind, ret, params, args, on_fault, libc) kind,
enum class sys : int { POSIX_SYSCALLS(POSIX_SYSCALL_KIND) count_ };
#undef POSIX_SYSCALL_KIND

inline constexpr int syscall_kinds = static_cast<int>(sys::count_);

// The name of a call kind, as a test prints it ("renameat2").
const char* syscall_name(sys which);

#define POSIX_SYSCALL_SLOT(kind, ret, params, args, on_fault, libc) ret(*kind) params;
struct syscall_table {
    POSIX_SYSCALLS(POSIX_SYSCALL_SLOT)
};
#undef POSIX_SYSCALL_SLOT

// The table in force. A test may replace entries; `reset_syscalls` puts the C library back.
syscall_table& syscalls();
const syscall_table& default_syscalls();
void reset_syscalls();

// Counting. Every call through a wrapper counts, including those a fault stops.
long syscall_count(sys which);
long syscall_total();  // all kinds except clock_gettime, which costs no system call
void reset_syscall_counts();

// Faults. A gate sees every call before it runs, with its kind and its 1-based number among the
// calls of that kind; it returns 0 to let the call run, or an errno value to fail it unrun. A
// gate may also abort() the process, to leave the disk as a crash at that call would.
using syscall_gate = int (*)(sys which, long nth);
void set_syscall_gate(syscall_gate gate);

// Ready-made rules for the common sweeps, checked before the gate. `onwards` keeps failing every
// later call of that kind too. `reset_syscall_faults` clears rules and gate.
void fail_syscall(sys which, long nth, int error, bool onwards = false);
void abort_at_syscall(sys which, long nth);
void reset_syscall_faults();

// The wrappers the layer calls. Each counts, consults the faults, then calls the table.
#define POSIX_SYSCALL_WRAPPER(kind, ret, params, args, on_fault, libc) ret sys_##kind params;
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
