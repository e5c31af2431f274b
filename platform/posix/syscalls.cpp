#include "platform/posix/syscalls.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/syscall.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace posix {
namespace {

int libc_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int libc_openat(int dirfd, const char* path, int flags, mode_t mode) {
    return ::openat(dirfd, path, flags, mode);
}
int libc_renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                   unsigned int flags) {
    return ::renameat2(olddirfd, oldpath, newdirfd, newpath, flags);
}
int libc_fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    return ::fstatat(dirfd, path, st, flags);
}
ssize_t libc_getdents64(int fd, void* buf, size_t count) { return ::getdents64(fd, buf, count); }
int libc_open_tmpfile(int dirfd, int flags, mode_t mode) {
    return ::openat(dirfd, ".", O_TMPFILE | flags, mode);
}

const syscall_table libc_table = {
    .open = libc_open,
    .openat = libc_openat,
    .close = ::close,
    .read = ::read,
    .write = ::write,
    .fsync = ::fsync,
    .renameat2 = libc_renameat2,
    .renameat = ::renameat,
    .mkdirat = ::mkdirat,
    .unlinkat = ::unlinkat,
    .lstat = ::lstat,
    .stat = ::stat,
    .fstat = ::fstat,
    .fstatat = libc_fstatat,
    .statx = ::statx,
    .getdents64 = libc_getdents64,
    .readlinkat = ::readlinkat,
    .symlinkat = ::symlinkat,
    .fchmod = ::fchmod,
    .futimens = ::futimens,
    .getcwd = ::getcwd,
    .realpath = ::realpath,
    .clock_gettime = ::clock_gettime,
    .geteuid = ::geteuid,
    .open_tmpfile = libc_open_tmpfile,
    .linkat = ::linkat,
    .syncfs = ::syncfs,
    .copy_file_range = ::copy_file_range,
    .sendfile = ::sendfile,
    .umask = ::umask,
    .flock = ::flock,
};

// A copy, so that replacing a slot here leaves libc_table intact for reset_syscalls to restore.
syscall_table current = libc_table;

std::array<long, syscall_kinds> counts{};

struct fault_rule {
    sys which;
    long nth;
    int error;  // 0 with `abort_process`
    bool onwards;
    bool abort_process;
};
std::vector<fault_rule> rules;
syscall_gate gate = nullptr;

// By kind, so that a new kind without a name fails to compile (-Wswitch) rather than shift
// every later name by one.
const char* kind_name(sys which) {
    switch (which) {
        case sys::open: return "open";
        case sys::openat: return "openat";
        case sys::close: return "close";
        case sys::read: return "read";
        case sys::write: return "write";
        case sys::fsync: return "fsync";
        case sys::renameat2: return "renameat2";
        case sys::renameat: return "renameat";
        case sys::mkdirat: return "mkdirat";
        case sys::unlinkat: return "unlinkat";
        case sys::lstat: return "lstat";
        case sys::stat: return "stat";
        case sys::fstat: return "fstat";
        case sys::fstatat: return "fstatat";
        case sys::statx: return "statx";
        case sys::getdents64: return "getdents64";
        case sys::readlinkat: return "readlinkat";
        case sys::symlinkat: return "symlinkat";
        case sys::fchmod: return "fchmod";
        case sys::futimens: return "futimens";
        case sys::getcwd: return "getcwd";
        case sys::realpath: return "realpath";
        case sys::clock_gettime: return "clock_gettime";
        case sys::geteuid: return "geteuid";
        case sys::open_tmpfile: return "open_tmpfile";
        case sys::linkat: return "linkat";
        case sys::syncfs: return "syncfs";
        case sys::copy_file_range: return "copy_file_range";
        case sys::sendfile: return "sendfile";
        case sys::umask: return "umask";
        case sys::flock: return "flock";
        case sys::count_: break;
    }
    return "?";
}

// Counts the call and returns the errno a fault gives it, or 0 to let it run.
int enter(sys which) {
    // Counted before the rules are read, so the first call is number 1 and a failed call uses up
    // its number too.
    const long nth = ++counts[static_cast<std::size_t>(which)];
    for (const fault_rule& r : rules) {
        if (r.which != which) continue;
        // With nth 3 just the third call matches; with `onwards` the fourth and later ones do as
        // well. The first matching rule decides, and the gate is then not asked.
        if (nth == r.nth || (r.onwards && nth > r.nth)) {
            if (r.abort_process) std::abort();
            return r.error;
        }
    }
    return gate ? gate(which, nth) : 0;
}

}  // namespace

const char* syscall_name(sys which) { return kind_name(which); }

syscall_table& syscalls() { return current; }
const syscall_table& default_syscalls() { return libc_table; }
void reset_syscalls() { current = libc_table; }

long syscall_count(sys which) { return counts[static_cast<std::size_t>(which)]; }
long syscall_total() {
    long total = 0;
    for (int i = 0; i < syscall_kinds; ++i)
        if (static_cast<sys>(i) != sys::clock_gettime) total += counts[static_cast<std::size_t>(i)];
    return total;
}
// Rules stay in place and numbering restarts at 1, so a rule for the third call can fire again.
void reset_syscall_counts() { counts.fill(0); }

void set_syscall_gate(syscall_gate g) { gate = g; }
void fail_syscall(sys which, long nth, int error, bool onwards) {
    rules.push_back({which, nth, error, onwards, false});
}
void abort_at_syscall(sys which, long nth) { rules.push_back({which, nth, 0, false, true}); }
void reset_syscall_faults() {
    rules.clear();
    gate = nullptr;
}

#define POSIX_GATED(kind, fail_value, call) \
    if (const int e = enter(sys::kind)) {   \
        errno = e;                          \
        return fail_value;                  \
    }                                       \
    return call

int sys_open(const char* path, int flags, mode_t mode) {
    POSIX_GATED(open, -1, current.open(path, flags, mode));
}
int sys_openat(int dirfd, const char* path, int flags, mode_t mode) {
    POSIX_GATED(openat, -1, current.openat(dirfd, path, flags, mode));
}
int sys_close(int fd) { POSIX_GATED(close, -1, current.close(fd)); }
ssize_t sys_read(int fd, void* buf, size_t count) {
    POSIX_GATED(read, -1, current.read(fd, buf, count));
}
ssize_t sys_write(int fd, const void* buf, size_t count) {
    POSIX_GATED(write, -1, current.write(fd, buf, count));
}
int sys_fsync(int fd) { POSIX_GATED(fsync, -1, current.fsync(fd)); }
int sys_renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                  unsigned int flags) {
    POSIX_GATED(renameat2, -1, current.renameat2(olddirfd, oldpath, newdirfd, newpath, flags));
}
int sys_renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
    POSIX_GATED(renameat, -1, current.renameat(olddirfd, oldpath, newdirfd, newpath));
}
int sys_mkdirat(int dirfd, const char* path, mode_t mode) {
    POSIX_GATED(mkdirat, -1, current.mkdirat(dirfd, path, mode));
}
int sys_unlinkat(int dirfd, const char* path, int flags) {
    POSIX_GATED(unlinkat, -1, current.unlinkat(dirfd, path, flags));
}
int sys_lstat(const char* path, struct stat* st) { POSIX_GATED(lstat, -1, current.lstat(path, st)); }
int sys_stat(const char* path, struct stat* st) { POSIX_GATED(stat, -1, current.stat(path, st)); }
int sys_fstat(int fd, struct stat* st) { POSIX_GATED(fstat, -1, current.fstat(fd, st)); }
int sys_fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    POSIX_GATED(fstatat, -1, current.fstatat(dirfd, path, st, flags));
}
int sys_statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* stx) {
    POSIX_GATED(statx, -1, current.statx(dirfd, path, flags, mask, stx));
}
ssize_t sys_getdents64(int fd, void* buf, size_t count) {
    POSIX_GATED(getdents64, -1, current.getdents64(fd, buf, count));
}
ssize_t sys_readlinkat(int dirfd, const char* path, char* buf, size_t size) {
    POSIX_GATED(readlinkat, -1, current.readlinkat(dirfd, path, buf, size));
}
int sys_symlinkat(const char* target, int newdirfd, const char* linkpath) {
    POSIX_GATED(symlinkat, -1, current.symlinkat(target, newdirfd, linkpath));
}
int sys_fchmod(int fd, mode_t mode) { POSIX_GATED(fchmod, -1, current.fchmod(fd, mode)); }
int sys_futimens(int fd, const struct timespec times[2]) {
    POSIX_GATED(futimens, -1, current.futimens(fd, times));
}
char* sys_getcwd(char* buf, size_t size) { POSIX_GATED(getcwd, nullptr, current.getcwd(buf, size)); }
char* sys_realpath(const char* path, char* resolved) {
    POSIX_GATED(realpath, nullptr, current.realpath(path, resolved));
}
int sys_clock_gettime(clockid_t clock, struct timespec* tp) {
    POSIX_GATED(clock_gettime, -1, current.clock_gettime(clock, tp));
}

uid_t sys_geteuid() {
    enter(sys::geteuid);  // cannot fail
    return current.geteuid();
}

int sys_open_tmpfile(int dirfd, int flags, mode_t mode) {
    POSIX_GATED(open_tmpfile, -1, current.open_tmpfile(dirfd, flags, mode));
}
int sys_linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
    POSIX_GATED(linkat, -1, current.linkat(olddirfd, oldpath, newdirfd, newpath, flags));
}
int sys_syncfs(int fd) { POSIX_GATED(syncfs, -1, current.syncfs(fd)); }
ssize_t sys_copy_file_range(int fd_in, off_t* off_in, int fd_out, off_t* off_out, size_t len,
                            unsigned int flags) {
    POSIX_GATED(copy_file_range, -1,
                current.copy_file_range(fd_in, off_in, fd_out, off_out, len, flags));
}
ssize_t sys_sendfile(int out_fd, int in_fd, off_t* offset, size_t count) {
    POSIX_GATED(sendfile, -1, current.sendfile(out_fd, in_fd, offset, count));
}

mode_t sys_umask(mode_t mask) {
    enter(sys::umask);  // cannot fail
    return current.umask(mask);
}

int sys_flock(int fd, int operation) { POSIX_GATED(flock, -1, current.flock(fd, operation)); }

#undef POSIX_GATED

bool write_all(int fd, const void* buf, size_t count) {
    const char* p = static_cast<const char*>(buf);
    while (count > 0) {
        const ssize_t n = sys_write(fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Without this a write that takes nothing would repeat forever; EIO gives the caller an
        // errno to report.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        // After a short write of 4 bytes out of 10, the next call starts at byte 4 with 6 left.
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace posix
