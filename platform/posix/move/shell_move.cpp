#include "platform/posix/move/shell_move.h"

#include <dirent.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "platform/posix/kernel/absolute_path.h"
#include "platform/posix/move/cross_move.h"
#include "platform/posix/move/dir_listing.h"
#include "platform/posix/move/file_identity.h"
#include "platform/posix/kernel/kernel_paths.h"
#include "platform/posix/folders/make_folders.h"
#include "platform/posix/move/move_clash.h"
#include "platform/posix/move/move_errors.h"
#include "platform/posix/move/move_job.h"
#include "platform/posix/run/stop_request.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/move/wildcard.h"

namespace posix {
namespace {

// Between two entries: a Cancel in the progress window or a request to stop the run ends the
// move there, aborted; the entry in flight has finished or gone back.
bool stop_here(move_job& job) {
    if (job.cancelled) return true;
    if (!job.progress.cancel_requested && !run_stop_requested()) return false;
    job.aborted = true;
    job.cancelled = true;
    return true;
}

// One entry: a rename where source and target share a file system, else a copy into the batch.
void move_entry(move_job& job, cross_batch& batch, const std::string& name, unsigned char type,
                const std::string& to_name) {
    std::optional<trashed_item> displaced;
    if (!batch.across) {
        const place from{batch.from_fd, *batch.from_dir};
        const placing done = place_settling_clashes(job, from, name, nullptr, *batch.to, to_name, false, displaced, [&] {
            return rename_no_replace(batch.from_fd, name.c_str(), batch.to->dir_fd, to_name.c_str());
        });
        if (done != placing::across) return;
        batch.across = true;
    }
    cross_add(job, batch, name, type, to_name, std::move(displaced));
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

// A path that cannot be made absolute and clean names nothing to move, unless a folder on its
// way is missing or is a file: that errno stays, to be read as "not found".
int unusable_path(int error) { return error == ENOENT || error == ENOTDIR ? error : move_error_invalid_name; }

// Whether the last component, trailing separators aside, is "." or "..".
bool ends_in_dot(std::string_view path) {
    const std::string_view last = last_component(path);
    return last == "." || last == "..";
}

// How many entries of the folder the pattern takes; the job fails when it is none.
long count_taken(move_job& job, int folder_fd, std::string_view pattern, dir_listing& listing) {
    open_listing(listing, folder_fd);
    long total = 0;
    dir_entry e{};
    while (next_entry(listing, e))
        if (taken(job, folder_fd, e, pattern)) ++total;
    if (listing.error) {
        fail(job, listing.error);
        return 0;
    }
    if (total == 0) fail(job, ENOENT);  // nothing to move: nothing is made, no move is claimed
    return total;
}

// The target folder, made with its parents, open; -1 after failing the job.
int open_target_folder(move_job& job, const std::string& target) {
    if (const int error = make_folder_chain(target, 0777)) {
        fail(job, error);
        return -1;
    }
    const int fd = open_folder(target);
    if (fd < 0) fail(job, errno);
    return fd;
}

bool same_folder(move_job& job, int a_fd, int b_fd) {
    struct stat a {}, b {};
    if (sys_fstat(a_fd, &a) != 0 || sys_fstat(b_fd, &b) != 0) {
        fail(job, errno);
        return true;
    }
    if (!same_file(a, b)) return false;
    fail(job, move_error_same_file);
    return true;
}

// The second pass over the folder, on a descriptor of its own: each taken entry moves.
void move_taken(move_job& job, const place& folder, std::string_view pattern, const place& to,
                long total, dir_listing& listing) {
    const int folder_fd = folder.dir_fd;
    fd_guard again(sys_openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (again.fd < 0) {
        fail(job, errno);
        return;
    }
    open_listing(listing, again.fd);
    const place from{again.fd, folder.dir_path};
    cross_batch batch(from, to);
    progress_start(job.progress, job.title, total);
    dir_entry e{};
    while (!stop_here(job) && next_entry(listing, e)) {
        if (!taken(job, again.fd, e, pattern)) continue;
        const std::string name(e.name);
        move_entry(job, batch, name, e.type, name);
        progress_step(job.progress, batch.across ? progress_pace::copying : progress_pace::renaming);
    }
    cross_flush(job, batch);
    progress_finish(job.progress);
    if (listing.error) fail(job, listing.error);
}

// A folder followed by a pattern: the matched entries go into the target folder, which is made
// (with its parents) only when there is something to move.
void move_matches(move_job& job, const std::string& folder, std::string_view pattern,
                  const std::string& target) {
    fd_guard from(open_folder(folder));
    if (from.fd < 0) {
        fail(job, errno);
        return;
    }
    auto listing = std::make_unique<dir_listing>();
    const long total = count_taken(job, from.fd, pattern, *listing);
    if (total == 0) return;
    fd_guard to(open_target_folder(job, target));
    if (to.fd < 0 || same_folder(job, from.fd, to.fd)) return;
    move_taken(job, place{from.fd, folder}, pattern, place{to.fd, target}, total, *listing);
}

// One item: into `target` when that is a folder, else to `target` as its new full name.
void move_single(move_job& job, const std::string& source, const std::string& target, bool target_ends_in_dot) {
    std::string from;
    if (const int error = absolute_clean_path(source, from)) {
        fail(job, unusable_path(error));
        return;
    }
    if (from == "/") {
        fail(job, move_error_invalid_name);
        return;
    }
    struct stat st {};
    if (sys_lstat(from.c_str(), &st) != 0) {
        fail(job, errno);
        return;
    }
    std::string to_folder = target;
    std::string to_name = name_of(from);
    struct stat to_st {};
    if (!(sys_stat(target.c_str(), &to_st) == 0 && S_ISDIR(to_st.st_mode))) {
        if (target_ends_in_dot) {  // "." names a folder, never a new name to make
            fail(job, move_error_invalid_name);
            return;
        }
        to_folder = parent_of(target);
        to_name = name_of(target);
        if (const int error = make_folder_chain(to_folder, 0777)) {
            fail(job, error);
            return;
        }
    }
    fd_guard from_dir(open_folder(parent_of(from)));
    fd_guard to_dir(open_folder(to_folder));
    if (from_dir.fd < 0 || to_dir.fd < 0) {
        fail(job, errno);
        return;
    }
    const std::string from_folder = parent_of(from);
    const place from_place{from_dir.fd, from_folder};
    const place to_place{to_dir.fd, to_folder};
    cross_batch batch(from_place, to_place);
    const unsigned char type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    progress_start(job.progress, job.title, 1);
    move_entry(job, batch, name_of(from), type, to_name);
    cross_flush(job, batch);
    progress_step(job.progress, progress_pace::copying);
    progress_finish(job.progress);
}

}  // namespace

int shell_move(const std::vector<std::string>& sources, const std::string& target,
               FILEOP_FLAGS flags, const char16_t* progress_title, BOOL* aborted) {
    move_job job;
    job.flags = flags;
    job.title = progress_title;
    // The target may be a folder with a last "." or "..", which the kernel opens as any other;
    // only a new full name is refused when it is "." or "..".
    std::string to;
    if (absolute_folder_path(target, to) != 0) return move_error_invalid_name;
    const bool target_ends_in_dot = ends_in_dot(target);
    for (const std::string& source : sources) {
        // A move of one item that has not begun still runs when asked to stop: it is the
        // smallest piece of a step (a database moves with its companions one by one, and
        // stopping between them would split them), and the plan stops after the step.
        if (&source != &sources.front() && stop_here(job)) break;
        const std::string last = name_of(source);
        if (is_wildcard(last)) {
            const std::string folder = source.find('/') == std::string::npos ? "." : parent_of(source);
            std::string clean_folder;
            if (const int error = absolute_folder_path(folder, clean_folder)) {
                fail(job, unusable_path(error));
                continue;
            }
            move_matches(job, clean_folder, last, to);
        } else {
            move_single(job, source, to, target_ends_in_dot);
        }
    }
    if (job.aborted) {
        *aborted = 1;
        return move_error_cancelled;
    }
    return job.error;
}

}  // namespace posix
