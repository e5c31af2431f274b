#include "platform/posix/shell_move.h"

#include <dirent.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>

#include "platform/posix/dir_listing.h"
#include "platform/posix/make_folders.h"
#include "platform/posix/message_box.h"
#include "platform/posix/move_progress.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/trash.h"
#include "platform/posix/utf.h"
#include "platform/posix/wildcard.h"
#include "platform/posix/win32_errors.h"
#include "platform/posix/windows_paths.h"

namespace posix {
namespace {

constexpr std::size_t copy_chunk = 1 << 17;

struct move_job {
    FILEOP_FLAGS flags = 0;
    const char16_t* title = nullptr;
    bool aborted = false;
    bool cancelled = false;
    int error = 0;  // the first failure, as a Win32 code
    // Set at the first EXDEV: every later entry of the same move would meet it too.
    bool across = false;
    move_progress progress;
    std::unique_ptr<char[]> copy_buffer;
};

void fail(move_job& job, int win32_code) {
    if (!job.error) job.error = win32_code;
}

// Where an entry goes: an open folder and the path that names it (for the trash and the box).
struct place {
    int dir_fd;
    const std::string& dir_path;
};

enum class clash_outcome { retry, skipped, failed };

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

// The target name is taken. Only an existing file (or link) may be replaced, only on Yes, and
// only by sending it to the trash first.
clash_outcome settle_clash(move_job& job, const struct stat* source, const place& to,
                           const std::string& to_name) {
    struct stat existing {};
    if (sys_fstatat(to.dir_fd, to_name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return clash_outcome::retry;  // gone meanwhile
        fail(job, win32_error_from_errno(errno));
        return clash_outcome::failed;
    }
    if (source && source->st_dev == existing.st_dev && source->st_ino == existing.st_ino) {
        fail(job, win_error_same_file);
        return clash_outcome::failed;
    }
    if (S_ISDIR(existing.st_mode) || (source && S_ISDIR(source->st_mode))) {
        fail(job, win_error_already_exists);  // folders are never merged or replaced here
        return clash_outcome::failed;
    }
    const int answer = ask_replace(job, to_name);
    if (answer == IDYES) {
        if (const int e = trash_item(join(to.dir_path, to_name))) {
            fail(job, win32_error_from_errno(e));
            return clash_outcome::failed;
        }
        return clash_outcome::retry;
    }
    job.aborted = true;
    if (answer != IDNO) job.cancelled = true;  // Cancel, or a box that could not be shown
    return clash_outcome::skipped;
}

// Renames without replacing. 0, or the errno.
int rename_no_replace(int from_fd, const char* from, int to_fd, const char* to) {
    if (sys_renameat2(from_fd, from, to_fd, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without RENAME_NOREPLACE: look first, then rename.
    struct stat st {};
    if (sys_fstatat(to_fd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return sys_renameat(from_fd, from, to_fd, to) == 0 ? 0 : errno;
}

// Copies a file or link to a fresh temporary name in the target folder and syncs it.
// Returns 0 with `temp` set, or an errno.
int copy_to_temporary(move_job& job, int from_fd, const std::string& name, const struct stat& st,
                      int to_fd, std::string& temp) {
    for (int n = 1; n < 1000; ++n) {
        temp = ".tivalde-partial-" + std::to_string(n);
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t len = sys_readlinkat(from_fd, name.c_str(), target, sizeof target - 1);
            if (len < 0) return errno;
            target[len] = '\0';
            if (sys_symlinkat(target, to_fd, temp.c_str()) == 0) return 0;
            if (errno == EEXIST) continue;
            return errno;
        }
        if (!S_ISREG(st.st_mode)) return ENOTSUP;
        fd_guard in(sys_openat(from_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (in.fd < 0) return errno;
        const int out = sys_openat(to_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        if (!job.copy_buffer) job.copy_buffer = std::make_unique<char[]>(copy_chunk);
        int error = 0;
        for (;;) {
            const ssize_t got = sys_read(in.fd, job.copy_buffer.get(), copy_chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = errno;
                break;
            }
            if (got == 0) break;
            if (!write_all(out, job.copy_buffer.get(), static_cast<size_t>(got))) {
                error = errno;
                break;
            }
        }
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (!error && sys_fchmod(out, st.st_mode & 07777) != 0) error = errno;
        if (!error && sys_futimens(out, times) != 0) error = errno;
        if (!error && sys_fsync(out) != 0) error = errno;
        if (sys_close(out) != 0 && !error) error = errno;
        if (error) sys_unlinkat(to_fd, temp.c_str(), 0);
        return error;
    }
    return EEXIST;
}

// Across file systems: copy, sync, rename into place without replacing, only then remove the
// source. The source stays whole until its copy is safe.
void move_across(move_job& job, int from_fd, const std::string& name, const place& to,
                 const std::string& to_name) {
    struct stat st {};
    if (sys_fstatat(from_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(job, win32_error_from_errno(errno));
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        fail(job, win_error_not_same_device);  // folders move across file systems nowhere here
        return;
    }
    std::string temp;
    if (const int e = copy_to_temporary(job, from_fd, name, st, to.dir_fd, temp)) {
        fail(job, win32_error_from_errno(e));
        return;
    }
    for (int attempt = 0;; ++attempt) {
        const int e = rename_no_replace(to.dir_fd, temp.c_str(), to.dir_fd, to_name.c_str());
        if (e == 0) break;
        clash_outcome outcome = clash_outcome::failed;
        if (e == EEXIST && attempt < 3) {
            outcome = settle_clash(job, nullptr, to, to_name);
        } else {
            fail(job, win32_error_from_errno(e));
        }
        if (outcome != clash_outcome::retry) {
            sys_unlinkat(to.dir_fd, temp.c_str(), 0);
            return;
        }
    }
    if (sys_fsync(to.dir_fd) != 0 || sys_unlinkat(from_fd, name.c_str(), 0) != 0) {
        // The source cannot go (its folder is read-only to the user, say): take the copy back,
        // so that the file stays in one place, where it was, as when a rename is refused.
        const int error = errno;
        sys_unlinkat(to.dir_fd, to_name.c_str(), 0);
        fail(job, win32_error_from_errno(error));
    }
}

void move_entry(move_job& job, int from_fd, const std::string& name, const place& to,
                const std::string& to_name) {
    for (int attempt = 0; !job.across; ++attempt) {
        const int e = rename_no_replace(from_fd, name.c_str(), to.dir_fd, to_name.c_str());
        if (e == 0) return;
        if (e == EXDEV) {
            job.across = true;
            break;
        }
        if (e != EEXIST || attempt >= 3) {
            fail(job, win32_error_from_errno(e));
            return;
        }
        struct stat source {};
        if (sys_fstatat(from_fd, name.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(job, win32_error_from_errno(errno));
            return;
        }
        if (settle_clash(job, &source, to, to_name) != clash_outcome::retry) return;
    }
    move_across(job, from_fd, name, to, to_name);
}

// Whether a listed entry is taken by the move. A link counts as what its attributes say: a link
// to a folder is a folder under FOF_FILESONLY.
bool taken(const move_job& job, int dir_fd, const dir_entry& e, std::string_view pattern) {
    if (!wildcard_matches(pattern, e.name)) return false;
    if (!(job.flags & FOF_FILESONLY)) return true;
    unsigned char type = e.type;
    const std::string name(e.name);
    struct stat st {};
    if (type == DT_UNKNOWN) {
        if (sys_fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR) return false;
    if (type == DT_LNK) return !(sys_fstatat(dir_fd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode));
    return true;
}

int open_folder(const std::string& path) {
    return sys_open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::optional<std::string> absolute(const std::string& path) {
    std::string cwd;
    if (path.empty() || path.front() != '/') {
        char buf[PATH_MAX];
        if (!sys_getcwd(buf, sizeof buf)) return std::nullopt;
        cwd = buf;
    }
    return clean_absolute(path, cwd);
}

// A folder followed by a pattern: the matched entries go into the target folder, which is made
// (with its parents) only when there is something to move.
void move_matches(move_job& job, const std::string& folder, std::string_view pattern,
                  const std::string& target) {
    fd_guard from(open_folder(folder));
    if (from.fd < 0) {
        fail(job, errno == ENOTDIR ? win_error_file_not_found : win32_error_from_errno(errno));
        return;
    }
    auto listing = std::make_unique<dir_listing>();
    open_listing(*listing, from.fd);
    long total = 0;
    dir_entry e{};
    while (next_entry(*listing, e))
        if (taken(job, from.fd, e, pattern)) ++total;
    if (listing->error) {
        fail(job, win32_error_from_errno(listing->error));
        return;
    }
    if (total == 0) {
        fail(job, win_error_file_not_found);
        return;
    }
    if (!make_folder_chain(target, 0777)) {
        fail(job, win32_error_from_errno(errno));
        return;
    }
    fd_guard to(open_folder(target));
    if (to.fd < 0) {
        fail(job, win32_error_from_errno(errno));
        return;
    }
    struct stat from_st {}, to_st {};
    if (sys_fstat(from.fd, &from_st) != 0 || sys_fstat(to.fd, &to_st) != 0) {
        fail(job, win32_error_from_errno(errno));
        return;
    }
    if (from_st.st_dev == to_st.st_dev && from_st.st_ino == to_st.st_ino) {
        fail(job, win_error_same_file);
        return;
    }
    // A second pass from the start, on a descriptor of its own.
    fd_guard again(sys_openat(from.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (again.fd < 0) {
        fail(job, win32_error_from_errno(errno));
        return;
    }
    open_listing(*listing, again.fd);
    const place to_place{to.fd, target};
    progress_start(job.progress, job.title, total);
    while (!job.cancelled && next_entry(*listing, e)) {
        if (!taken(job, again.fd, e, pattern)) continue;
        const std::string name(e.name);
        move_entry(job, again.fd, name, to_place, name);
        progress_step(job.progress, job.across);
    }
    progress_finish(job.progress);
    if (listing->error) fail(job, win32_error_from_errno(listing->error));
}

// One item: into `target` when that is a folder, else to `target` as its new full name.
void move_single(move_job& job, const std::string& source, const std::string& target) {
    const std::optional<std::string> from = absolute(source);
    const std::optional<std::string> to = absolute(target);
    if (!from || !to || *from == "/") {
        fail(job, win_error_invalid_name);
        return;
    }
    struct stat st {};
    if (sys_lstat(from->c_str(), &st) != 0) {
        fail(job, win_error_file_not_found);
        return;
    }
    std::string to_folder = *to;
    std::string to_name = name_of(*from);
    struct stat to_st {};
    if (!(sys_stat(to->c_str(), &to_st) == 0 && S_ISDIR(to_st.st_mode))) {
        to_folder = parent_of(*to);
        to_name = name_of(*to);
        if (!make_folder_chain(to_folder, 0777)) {
            fail(job, win32_error_from_errno(errno));
            return;
        }
    }
    fd_guard from_dir(open_folder(parent_of(*from)));
    fd_guard to_dir(open_folder(to_folder));
    if (from_dir.fd < 0 || to_dir.fd < 0) {
        fail(job, win32_error_from_errno(errno));
        return;
    }
    progress_start(job.progress, job.title, 1);
    move_entry(job, from_dir.fd, name_of(*from), place{to_dir.fd, to_folder}, to_name);
    progress_step(job.progress, true);
    progress_finish(job.progress);
}

}  // namespace

int shell_move(const std::vector<std::string>& sources, const std::string& target,
               FILEOP_FLAGS flags, const char16_t* progress_title, BOOL* aborted) {
    move_job job;
    job.flags = flags;
    job.title = progress_title;
    const std::optional<std::string> to = absolute(target);
    if (!to) return win_error_invalid_name;
    for (const std::string& source : sources) {
        if (job.cancelled) break;
        const std::size_t slash = source.rfind('/');
        const std::string last = slash == std::string::npos ? source : source.substr(slash + 1);
        if (is_wildcard(last)) {
            const std::string folder = slash == std::string::npos ? "." : source.substr(0, slash);
            const std::optional<std::string> clean_folder = absolute(folder.empty() ? "/" : folder);
            if (!clean_folder) {
                fail(job, win_error_invalid_name);
                continue;
            }
            move_matches(job, *clean_folder, last, *to);
        } else {
            move_single(job, source, *to);
        }
    }
    if (job.aborted) {
        *aborted = 1;
        return win_error_cancelled;
    }
    return job.error;
}

}  // namespace posix
