#include "tests/posix/call_journal.h"

#include <fcntl.h>

#include <map>
#include <set>
#include <system_error>

#include "platform/posix/kernel/syscalls.h"

namespace {

call_journal* recording = nullptr;
posix::syscall_table real_calls;  // the table as it was before the journal took its place

// The path of an open descriptor, as the kernel names it.
fs::path path_of(int fd) {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec ? fs::path("(descriptor " + std::to_string(fd) + ")") : p;
}

// A name as the kernel reaches it: its folder resolved, the last component kept.
fs::path resolved(int dirfd, const char* name) {
    fs::path p(name);
    if (p.is_relative()) p = (dirfd == AT_FDCWD ? fs::current_path() : path_of(dirfd)) / p;
    p = p.lexically_normal();
    if (p.filename().empty()) p = p.parent_path();
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
    return (ec ? p.parent_path() : folder) / p.filename();
}

void note(step_kind kind, fs::path path, fs::path from = {}) {
    if (recording) recording->steps.push_back({kind, std::move(path), std::move(from)});
}

const posix::syscall_table& real() { return real_calls; }

int journal_mkdirat(int dirfd, const char* path, mode_t mode) {
    const int r = real().mkdirat(dirfd, path, mode);
    if (r == 0) note(step_kind::mkdir, resolved(dirfd, path));
    return r;
}

int journal_openat(int dirfd, const char* path, int flags, mode_t mode) {
    const int r = real().openat(dirfd, path, flags, mode);
    if (r >= 0 && (flags & O_CREAT) && (flags & O_EXCL)) note(step_kind::create, resolved(dirfd, path));
    return r;
}

int journal_open(const char* path, int flags, mode_t mode) {
    const int r = real().open(path, flags, mode);
    if (r >= 0 && (flags & O_CREAT) && (flags & O_EXCL)) note(step_kind::create, resolved(AT_FDCWD, path));
    return r;
}

int journal_open_tmpfile(int dirfd, int flags, mode_t mode) {
    const int r = real().open_tmpfile(dirfd, flags, mode);
    if (r >= 0) note(step_kind::create, path_of(dirfd) / "(unnamed)");
    return r;
}

int journal_symlinkat(const char* target, int dirfd, const char* path) {
    const int r = real().symlinkat(target, dirfd, path);
    if (r == 0) note(step_kind::create, resolved(dirfd, path));
    return r;
}

int journal_renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags) {
    const fs::path from = resolved(olddirfd, oldpath);
    const int r = real().renameat2(olddirfd, oldpath, newdirfd, newpath, flags);
    if (r == 0) note(step_kind::rename, resolved(newdirfd, newpath), from);
    return r;
}

int journal_renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
    const fs::path from = resolved(olddirfd, oldpath);
    const int r = real().renameat(olddirfd, oldpath, newdirfd, newpath);
    if (r == 0) note(step_kind::rename, resolved(newdirfd, newpath), from);
    return r;
}

int journal_linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
    const bool descriptor = (flags & AT_EMPTY_PATH) || std::string(oldpath).rfind("/proc/self/fd/", 0) == 0;
    const fs::path from = descriptor ? fs::path() : resolved(olddirfd, oldpath);
    const int r = real().linkat(olddirfd, oldpath, newdirfd, newpath, flags);
    if (r == 0) note(step_kind::link, resolved(newdirfd, newpath), from);
    return r;
}

int journal_unlinkat(int dirfd, const char* path, int flags) {
    const fs::path name = resolved(dirfd, path);
    const int r = real().unlinkat(dirfd, path, flags);
    if (r == 0) note(step_kind::unlink, name);
    return r;
}

int journal_fsync(int fd) {
    const fs::path name = path_of(fd);
    const int r = real().fsync(fd);
    if (r == 0) note(step_kind::fsync, name);
    return r;
}

int journal_syncfs(int fd) {
    const fs::path name = path_of(fd);
    const int r = real().syncfs(fd);
    if (r == 0) note(step_kind::syncfs, name);
    return r;
}

// An unnamed file (O_TMPFILE) makes no name until it is linked.
bool makes_name(const journal_step& s) {
    if (s.kind == step_kind::create) return s.path.filename() != "(unnamed)";
    return s.kind == step_kind::mkdir || s.kind == step_kind::rename || s.kind == step_kind::link;
}

// Replays the journal, keeping which names are not yet durable and which files' bytes are.
struct replay {
    bool syncfs_counts = true;
    std::set<fs::path> pending_names;
    std::set<fs::path> durable_bytes;
    std::set<fs::path> made_folders;
    std::set<fs::path> files;  // the names of files made or moved, for a sync of all of them
    long last_unnamed = -1, last_sync = -1, at = -1;

    void apply(const journal_step& s) {
        ++at;
        switch (s.kind) {
            case step_kind::mkdir:
                made_folders.insert(s.path);
                pending_names.insert(s.path);
                break;
            case step_kind::create:
                if (s.path.filename() == "(unnamed)") {
                    last_unnamed = at;
                    break;
                }
                pending_names.insert(s.path);
                durable_bytes.erase(s.path);
                files.insert(s.path);
                break;
            case step_kind::rename:
                if (files.erase(s.from)) files.insert(s.path);
                pending_names.erase(s.from);
                pending_names.insert(s.path);
                durable_bytes.erase(s.path);
                if (durable_bytes.erase(s.from)) durable_bytes.insert(s.path);
                break;
            case step_kind::link:
                files.insert(s.path);
                pending_names.insert(s.path);
                durable_bytes.erase(s.path);
                if (s.from.empty() ? last_sync > last_unnamed : durable_bytes.count(s.from) > 0)
                    durable_bytes.insert(s.path);
                break;
            case step_kind::unlink:
                files.erase(s.path);
                pending_names.erase(s.path);
                durable_bytes.erase(s.path);
                break;
            case step_kind::fsync:
                durable_bytes.insert(s.path);
                for (auto it = pending_names.begin(); it != pending_names.end();)
                    it = it->parent_path() == s.path ? pending_names.erase(it) : std::next(it);
                break;
            case step_kind::syncfs:
                if (!syncfs_counts) break;
                last_sync = at;
                pending_names.clear();
                durable_bytes.insert(files.begin(), files.end());
                break;
        }
    }

    bool bytes_durable(const fs::path& p) const { return durable_bytes.count(p) > 0; }
};

fs::path real_folder(const fs::path& p) {
    std::error_code ec;
    const fs::path r = fs::weakly_canonical(p, ec);
    return ec ? p : r;
}

}  // namespace

call_journal::call_journal() {
    recording = this;
    posix::syscall_table& t = posix::syscalls();
    real_calls = t;
    t.mkdirat = journal_mkdirat;
    t.openat = journal_openat;
    t.open = journal_open;
    t.open_tmpfile = journal_open_tmpfile;
    t.symlinkat = journal_symlinkat;
    t.renameat2 = journal_renameat2;
    t.renameat = journal_renameat;
    t.linkat = journal_linkat;
    t.unlinkat = journal_unlinkat;
    t.fsync = journal_fsync;
    t.syncfs = journal_syncfs;
}

call_journal::~call_journal() {
    recording = nullptr;
    posix::syscalls() = real_calls;
}

std::vector<std::string> names_in_fresh_folders(const call_journal& j, bool syncfs_counts) {
    std::vector<std::string> problems;
    replay r;
    r.syncfs_counts = syncfs_counts;
    for (const journal_step& s : j.steps) {
        const fs::path folder = s.path.parent_path();
        if (makes_name(s) && r.made_folders.count(folder) && r.pending_names.count(folder))
            problems.push_back(s.path.filename().string() + " went into " + folder.filename().string() +
                               " before that folder's name was durable");
        r.apply(s);
    }
    return problems;
}

std::vector<std::string> trash_entries_not_durable(const call_journal& j) {
    std::vector<std::string> problems;
    std::map<fs::path, fs::path> freed;  // an old place of an item, and its name in the trash
    replay r;
    for (const journal_step& s : j.steps) {
        const fs::path folder = s.path.parent_path();
        if (makes_name(s) && freed.count(s.path) && r.pending_names.count(freed[s.path]))
            problems.push_back(s.path.filename().string() +
                               " took the place of an item before its name in the trash was durable");
        const std::string trash_name = folder.parent_path().filename().string();
        const bool into_trash = (s.kind == step_kind::rename || s.kind == step_kind::link) &&
                                folder.filename() == "files" &&
                                (trash_name == "Trash" || trash_name.rfind(".Trash", 0) == 0 ||
                                 folder.parent_path().parent_path().filename() == ".Trash");
        if (into_trash) {
            const fs::path info = folder.parent_path() / "info" / (s.path.filename().string() + ".trashinfo");
            const std::string item = s.path.filename().string();
            if (!r.bytes_durable(info)) problems.push_back(item + ": its info file's bytes were not durable");
            if (r.pending_names.count(info)) problems.push_back(item + ": its info file's name was not durable");
            freed[s.from] = s.path;
        }
        r.apply(s);
    }
    return problems;
}

std::vector<std::string> sources_removed_too_soon(const call_journal& j, const fs::path& from, const fs::path& to,
                                                  bool syncfs_counts) {
    const fs::path source = real_folder(from), target = real_folder(to);
    std::vector<std::string> problems;
    replay r;
    r.syncfs_counts = syncfs_counts;
    for (const journal_step& s : j.steps) {
        if (s.kind == step_kind::unlink && s.path.parent_path() == source) {
            const fs::path copy = target / s.path.filename();
            const std::string source_name = s.path.filename().string();
            if (!r.bytes_durable(copy)) problems.push_back(source_name + " went before its copy's bytes were durable");
            if (r.pending_names.count(copy) || !fs::exists(copy))
                problems.push_back(source_name + " went before its copy's name was durable");
        }
        r.apply(s);
    }
    return problems;
}
