#include <cerrno>
#include <optional>

#include "platform/posix/move/clash_question.h"
#include "platform/posix/move/move_errors.h"
#include "platform/posix/move/move_job.h"
#include "platform/posix/move/same_file_copy.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/kernel/utf.h"
#include "platform/posix/kernel/windows_paths.h"

namespace posix {
namespace {

// The file in the way is the source's own copy, whole, that a move killed before the source
// went left there: the move ends as it would have, the copy made durable before the source goes.
// Either looked changed after the comparison: the user is asked, as for any other file.
std::optional<clash_answer> finish_interrupted_move(move_job& job, int from_fd, const std::string& name,
                                                    const struct stat& source, const place& to,
                                                    const std::string& to_name) {
    fd_guard copy(open_copy_of(from_fd, name, source, to.dir_fd, to_name));
    if (copy.fd < 0) return std::nullopt;
    if (sys_fsync(copy.fd) != 0 || sys_fsync(to.dir_fd) != 0) {
        fail(job, errno);
        return clash_answer::failed;
    }
    struct stat source_now {}, copy_before {}, copy_now {};
    if (sys_fstatat(from_fd, name.c_str(), &source_now, AT_SYMLINK_NOFOLLOW) != 0 || !unchanged(source, source_now) ||
        sys_fstat(copy.fd, &copy_before) != 0 ||
        sys_fstatat(to.dir_fd, to_name.c_str(), &copy_now, AT_SYMLINK_NOFOLLOW) != 0 || !unchanged(copy_before, copy_now))
        return std::nullopt;
    if (sys_unlinkat(from_fd, name.c_str(), 0) != 0) {
        fail(job, errno);
        return clash_answer::failed;
    }
    return clash_answer::arrived;
}

}  // namespace

void fail(move_job& job, int error) {
    if (!job.error) job.error = error;
}

clash_answer settle_clash(move_job& job, int from_fd, const std::string& name, const struct stat& source,
                          const place& to, const std::string& to_name) {
    struct stat existing {};
    if (sys_fstatat(to.dir_fd, to_name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return clash_answer::gone;
        fail(job, errno);
        return clash_answer::failed;
    }
    if (source.st_dev == existing.st_dev && source.st_ino == existing.st_ino) {
        fail(job, move_error_same_file);
        return clash_answer::failed;
    }
    if (S_ISDIR(existing.st_mode) || S_ISDIR(source.st_mode)) {
        fail(job, EEXIST);  // folders are never merged or replaced here
        return clash_answer::failed;
    }
    if (const std::optional<clash_answer> done = finish_interrupted_move(job, from_fd, name, source, to, to_name))
        return *done;
    const int answer = job.flags & FOF_NOCONFIRMATION ? IDYES : ask_clash_question(job.title, to_name, existing, source);
    if (answer == IDYES) return clash_answer::replace;
    job.aborted = true;
    if (answer != IDNO) job.cancelled = true;  // Cancel, or a box that could not be shown
    return clash_answer::skip;
}

int displace(const place& to, const std::string& to_name, std::optional<trashed_item>& where) {
    trashed_item item;
    if (const int e = trash_item(join(to.dir_path, to_name), &item)) return e;
    where = std::move(item);
    return 0;
}

void put_back(const place& to, const std::string& to_name, std::optional<trashed_item>& where) {
    if (!where) return;
    // Should it fail (the name taken meanwhile), the old file stays in the trash, listed there
    // with its place: nothing is lost.
    untrash_item(*where, join(to.dir_path, to_name));
    where.reset();
}

}  // namespace posix
