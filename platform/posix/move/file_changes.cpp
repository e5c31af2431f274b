#include "platform/posix/move/file_changes.h"

#include "platform/posix/move/file_identity.h"

namespace posix {
namespace {

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool changed_since(const struct stat& before, const struct stat& now) {
    return !same_file(before, now) || before.st_size != now.st_size || !same_time(before.st_mtim, now.st_mtim) ||
           !same_time(before.st_ctim, now.st_ctim);
}

}  // namespace posix
