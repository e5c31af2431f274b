// Every system call the POSIX layer makes goes through one table of function pointers, so that a
// test can count the calls, fail chosen ones with a chosen errno, or abort the process at the
// N-th one, and so see the real layer meet EXDEV, EACCES, ENOSPC, EROFS or EIO where the disk
// would rarely give them. The layer calls the `sys_*` wrappers below, never the C library.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>

namespace posix {

enum class sys : int {
    open,
    openat,
    close,
    read,
    write,
    fsync,
    renameat2,
    renameat,
    mkdirat,
    unlinkat,
    lstat,
    stat,
    fstat,
    fstatat,
    statx,
    getdents64,
    readlinkat,
    symlinkat,
    fchmod,
    futimens,
    getcwd,
    realpath,
    clock_gettime,
    geteuid,
    open_tmpfile,
    linkat,
    syncfs,
    copy_file_range,
    sendfile,
    umask,
    flock,
    count_
};

inline constexpr int syscall_kinds = static_cast<int>(sys::count_);

// The name of a call kind, as a test prints it ("renameat2").
const char* syscall_name(sys which);

struct syscall_table {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*openat)(int dirfd, const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buf, size_t count);
    ssize_t (*write)(int fd, const void* buf, size_t count);
    int (*fsync)(int fd);
    int (*renameat2)(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                     unsigned int flags);
    int (*renameat)(int olddirfd, const char* oldpath, int newdirfd, const char* newpath);
    int (*mkdirat)(int dirfd, const char* path, mode_t mode);
    int (*unlinkat)(int dirfd, const char* path, int flags);
    int (*lstat)(const char* path, struct stat* st);
    int (*stat)(const char* path, struct stat* st);
    int (*fstat)(int fd, struct stat* st);
    int (*fstatat)(int dirfd, const char* path, struct stat* st, int flags);
    int (*statx)(int dirfd, const char* path, int flags, unsigned int mask, struct statx* stx);
    ssize_t (*getdents64)(int fd, void* buf, size_t count);
    ssize_t (*readlinkat)(int dirfd, const char* path, char* buf, size_t size);
    int (*symlinkat)(const char* target, int newdirfd, const char* linkpath);
    int (*fchmod)(int fd, mode_t mode);
    int (*futimens)(int fd, const struct timespec times[2]);
    char* (*getcwd)(char* buf, size_t size);
    char* (*realpath)(const char* path, char* resolved);
    // Not a system call where the vDSO serves it; in the table so that a test can set the clock.
    int (*clock_gettime)(clockid_t clock, struct timespec* tp);
    uid_t (*geteuid)();
    // openat(dirfd, ".", O_TMPFILE | flags, mode): an unnamed file in a folder, apart from other
    // opens so that a test can take O_TMPFILE away as a file system without it does.
    int (*open_tmpfile)(int dirfd, int flags, mode_t mode);
    int (*linkat)(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags);
    int (*syncfs)(int fd);
    ssize_t (*copy_file_range)(int fd_in, off_t* off_in, int fd_out, off_t* off_out, size_t len,
                               unsigned int flags);
    ssize_t (*sendfile)(int out_fd, int in_fd, off_t* offset, size_t count);
    mode_t (*umask)(mode_t mask);
    int (*flock)(int fd, int operation);
};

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
int sys_open(const char* path, int flags, mode_t mode = 0);
int sys_openat(int dirfd, const char* path, int flags, mode_t mode = 0);
int sys_close(int fd);
ssize_t sys_read(int fd, void* buf, size_t count);
ssize_t sys_write(int fd, const void* buf, size_t count);
int sys_fsync(int fd);
int sys_renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                  unsigned int flags);
int sys_renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath);
int sys_mkdirat(int dirfd, const char* path, mode_t mode);
int sys_unlinkat(int dirfd, const char* path, int flags);
int sys_lstat(const char* path, struct stat* st);
int sys_stat(const char* path, struct stat* st);
int sys_fstat(int fd, struct stat* st);
int sys_fstatat(int dirfd, const char* path, struct stat* st, int flags);
int sys_statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* stx);
ssize_t sys_getdents64(int fd, void* buf, size_t count);
ssize_t sys_readlinkat(int dirfd, const char* path, char* buf, size_t size);
int sys_symlinkat(const char* target, int newdirfd, const char* linkpath);
int sys_fchmod(int fd, mode_t mode);
int sys_futimens(int fd, const struct timespec times[2]);
char* sys_getcwd(char* buf, size_t size);
char* sys_realpath(const char* path, char* resolved);
int sys_clock_gettime(clockid_t clock, struct timespec* tp);
uid_t sys_geteuid();
int sys_open_tmpfile(int dirfd, int flags, mode_t mode);
int sys_linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags);
int sys_syncfs(int fd);
ssize_t sys_copy_file_range(int fd_in, off_t* off_in, int fd_out, off_t* off_out, size_t len,
                            unsigned int flags);
ssize_t sys_sendfile(int out_fd, int in_fd, off_t* offset, size_t count);
mode_t sys_umask(mode_t mask);  // cannot fail
int sys_flock(int fd, int operation);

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
    int release() {
        const int f = fd;
        fd = -1;
        return f;
    }
};

}  // namespace posix
