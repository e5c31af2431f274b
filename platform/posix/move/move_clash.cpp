#include "platform/posix/move/move_clash.h"

#include <cerrno>
#include <optional>

#include "platform/posix/dialogs/message_box.h"
#include "platform/posix/move/move_errors.h"
#include "platform/posix/move/file_changes.h"
#include "platform/posix/move/file_identity.h"
#include "platform/posix/move/same_file_copy.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/kernel/utf.h"
#include "platform/posix/kernel/windows_paths.h"

namespace posix {
namespace {

std::u16string shown_name(const std::string& name) {
    if (auto wide_name = to_utf16(name)) return *wide_name;
    std::u16string out;
    for (const char c : name) out.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'?');
    return out;
}

int ask_replace(const move_job& job, const std::string& name) {
    if (job.flags & FOF_NOCONFIRMATION) return IDYES;
    const std::u16string text = u"The destination folder already holds a file named \"" +
                                shown_name(name) +
                                u"\".\r\n\r\nYes moves this one in and sends the existing file "
                                u"to the trash.\r\nNo skips this file. Cancel stops the move.";
    const char16_t* caption = job.title && job.title[0] ? job.title : u"Move";
    return message_box(nullptr, text.c_str(), caption, MB_YESNOCANCEL | MB_ICONWARNING);
}

// The file in the way is the source's own copy, whole, as a move killed before the source went
// leaves it: the move ends as it would have, the copy made durable first. This run did not write
// that copy, and anything else may look the same (another view of the source itself through a
// FUSE mount, a file another program rewrites meanwhile), so the source is never removed for
// it: it goes to the trash, from where it can always be restored. Either one looked changed
// after the comparison: the user is asked, as for any other file.
std::optional<clash_answer> finish_interrupted_move(move_job& job, const place& from, const std::string& name,
                                                    const struct stat& source, const place& to,
                                                    const std::string& to_name) {
    struct stat copy_before {};
    fd_guard copy(open_copy_of(from.dir_fd, name, source, to.dir_fd, to_name, copy_before));
    if (copy.fd < 0) return std::nullopt;
    if (sys_fsync(copy.fd) != 0 || sys_fsync(to.dir_fd) != 0) {
        fail(job, errno);
        return clash_answer::failed;
    }
    struct stat source_now {}, copy_now {}, named_now {};
    if (sys_fstatat(from.dir_fd, name.c_str(), &source_now, AT_SYMLINK_NOFOLLOW) != 0 || changed_since(source, source_now) ||
        sys_fstat(copy.fd, &copy_now) != 0 || changed_since(copy_before, copy_now) ||
        sys_fstatat(to.dir_fd, to_name.c_str(), &named_now, AT_SYMLINK_NOFOLLOW) != 0 || changed_since(copy_before, named_now))
        return std::nullopt;
    if (const int error = trash_item(join(from.dir_path, name))) {
        fail(job, error);
        return clash_answer::failed;
    }
    return clash_answer::arrived;
}

}  // namespace

clash_answer settle_clash(move_job& job, const place& from, const std::string& name, const struct stat& source,
                          const place& to, const std::string& to_name) {
    struct stat existing {};
    if (sys_fstatat(to.dir_fd, to_name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return clash_answer::gone;
        fail(job, errno);
        return clash_answer::failed;
    }
    if (same_file(source, existing)) {
        fail(job, move_error_same_file);
        return clash_answer::failed;
    }
    if (S_ISDIR(existing.st_mode) || S_ISDIR(source.st_mode)) {
        fail(job, EEXIST);  // folders are never merged or replaced here
        return clash_answer::failed;
    }
    if (const std::optional<clash_answer> done = finish_interrupted_move(job, from, name, source, to, to_name))
        return *done;
    const int answer = ask_replace(job, to_name);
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

placing place_settling_clashes(move_job& job, const place& from, const std::string& name, const struct stat* source,
                               const place& to, const std::string& to_name, bool replace,
                               std::optional<trashed_item>& displaced, const std::function<int()>& put) {
    const auto not_placed = [&](int error) {
        if (error) fail(job, error);
        put_back(to, to_name, displaced);
        return placing::not_placed;
    };
    struct stat looked {};
    for (int clash = 0;; ++clash) {
        if (replace) {
            replace = false;
            // Gone meanwhile: nothing is in the way to replace.
            if (const int error = displace(to, to_name, displaced); error && error != ENOENT) return not_placed(error);
        }
        const int error = put();
        if (error == 0) return placing::placed;
        if (error == EXDEV) return placing::across;
        if (error != EEXIST || clash >= clash_tries) return not_placed(error);
        if (!source && sys_fstatat(from.dir_fd, name.c_str(), &looked, AT_SYMLINK_NOFOLLOW) != 0) return not_placed(errno);
        switch (settle_clash(job, from, name, source ? *source : looked, to, to_name)) {
            case clash_answer::replace: replace = true; break;
            case clash_answer::gone: break;
            case clash_answer::arrived: put_back(to, to_name, displaced); return placing::arrived;
            case clash_answer::skip:
            case clash_answer::failed: return not_placed(0);
        }
    }
}

}  // namespace posix
