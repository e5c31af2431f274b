#include "platform/posix/kernel/syscalls.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/syscall.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace posix {
namespace {

int open_unnamed_file(int dirfd, int flags, mode_t mode) { return ::openat(dirfd, ".", O_TMPFILE | flags, mode); }

// The C library behind each slot, through a function of the slot's own type: some of them are
// variadic or overloaded, and their addresses would not fit the slot.
#define POSIX_LIBC_CALL(kind, ret, params, args, on_fault, libc, is) \
    ret libc_##kind params { return libc args; }
POSIX_SYSCALLS(POSIX_LIBC_CALL)
#undef POSIX_LIBC_CALL

#define POSIX_LIBC_SLOT(kind, ret, params, args, on_fault, libc, is) .kind = libc_##kind,
const syscall_table libc_table = {POSIX_SYSCALLS(POSIX_LIBC_SLOT)};
#undef POSIX_LIBC_SLOT

syscall_table current = libc_table;

std::array<long, syscall_kinds> counts{};

std::vector<syscall_fault> rules;
syscall_gate gate = nullptr;

// What a wrapper returns when a fault fails its call; a call that cannot fail runs anyway.
struct never_fails_t {};
constexpr never_fails_t never_fails;

template <class R, class V>
bool fault_result(int error, V on_fault, R& result) {
    errno = error;
    result = on_fault;
    return true;
}
template <class R>
bool fault_result(int, never_fails_t, R&) {
    return false;
}

bool selects(sys which, unsigned is, sys kind) {
    if (which != sys::count_) return kind == which;
    return (syscall_properties[static_cast<int>(kind)] & is) == is;
}

// Counts the call and returns the errno a fault gives it, or 0 to let it run.
int enter(sys which) {
    const long nth = ++counts[static_cast<std::size_t>(which)];
    for (const syscall_fault& r : rules) {
        if (!selects(r.which, r.is, which)) continue;
        const long counted = r.which == sys::count_ ? syscall_count_of(r.which, r.is) : nth;
        if (counted != r.nth && !(r.onwards && counted > r.nth)) continue;
        if (r.abort_process) std::abort();
        if (r.raise_signal) {
            ::raise(r.raise_signal);
            return 0;
        }
        return r.error;
    }
    return gate ? gate(which, nth) : 0;
}

}  // namespace

const char* syscall_name(sys which) {
#define POSIX_SYSCALL_NAME(kind, ret, params, args, on_fault, libc, is) \
    case sys::kind: return #kind;
    switch (which) {
        POSIX_SYSCALLS(POSIX_SYSCALL_NAME)
        case sys::count_: break;
    }
#undef POSIX_SYSCALL_NAME
    return "?";
}

syscall_table& syscalls() { return current; }
const syscall_table& default_syscalls() { return libc_table; }
void reset_syscalls() { current = libc_table; }

long syscall_count(sys which) { return counts[static_cast<std::size_t>(which)]; }
long syscall_total() { return syscall_count_of(sys::count_, call_is::real); }
void reset_syscall_counts() { counts.fill(0); }

long syscall_count_of(sys which, unsigned is) {
    long total = 0;
    for (int i = 0; i < syscall_kinds; ++i)
        if (selects(which, is, static_cast<sys>(i))) total += counts[static_cast<std::size_t>(i)];
    return total;
}

void set_syscall_gate(syscall_gate g) { gate = g; }
void add_syscall_fault(const syscall_fault& rule) { rules.push_back(rule); }
void fail_syscall(sys which, long nth, int error, bool onwards) {
    rules.push_back({which, call_is::real, nth, onwards, error, false, 0});
}
void abort_at_syscall(sys which, long nth) { rules.push_back({which, call_is::real, nth, false, 0, true, 0}); }
void reset_syscall_faults() {
    rules.clear();
    gate = nullptr;
}

#define POSIX_GATED_WRAPPER(kind, ret, params, args, on_fault, libc, is)             \
    ret sys_##kind params {                                                      \
        if (const int error = enter(sys::kind)) {                                \
            ret result{};                                                        \
            if (fault_result(error, on_fault, result)) return result;            \
        }                                                                        \
        return current.kind args;                                                \
    }
POSIX_SYSCALLS(POSIX_GATED_WRAPPER)
#undef POSIX_GATED_WRAPPER

bool write_all(int fd, const void* buf, size_t count) {
    const char* p = static_cast<const char*>(buf);
    while (count > 0) {
        const ssize_t n = sys_write(fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace posix
