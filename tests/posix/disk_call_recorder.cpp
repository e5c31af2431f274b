#include "tests/posix/disk_call_recorder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "platform/posix/kernel/syscalls.h"
#include "tests/posix/byte_fields.h"

namespace power_cut {
namespace {

// What a FUSE file system answers for statfs's f_type.
constexpr unsigned long fuse_magic = 0x65735546;

posix::syscall_table passed_to;  // the entries the recording ones replaced
bool recording = false;
std::vector<disk_call> calls_made;
// What a write copies: the file read by the call just before it.
file_id last_read;
long last_read_call = -2;
// What a new file that is never written copies (an empty file): the last file opened to be read.
file_id last_opened;

long call_now() { return posix::syscall_total(); }

struct looked {
    bool ok = false;
    file_id id;
    bool folder = false;
    bool regular = false;
};

looked from_stat(int result, const struct stat& st) {
    looked l;
    if (result != 0) return l;
    l.ok = true;
    l.id = {st.st_dev, st.st_ino};
    l.folder = S_ISDIR(st.st_mode);
    l.regular = S_ISREG(st.st_mode);
    return l;
}

looked of_fd(int fd) {
    struct stat st {};
    const int r = ::fstat(fd, &st);
    return from_stat(r, st);
}

looked at(int dirfd, const std::string& path, bool follow) {
    struct stat st {};
    const int r = ::fstatat(dirfd, path.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
    return from_stat(r, st);
}

std::string fd_path(int dirfd) {
    if (dirfd == AT_FDCWD) {
        char buf[4096];
        return ::getcwd(buf, sizeof buf) ? buf : "?";
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    char buf[4096];
    const ssize_t n = ::readlink(link, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "?";
}

// The folder and the last name of `path` resolved from `dirfd`, and the path for a message.
struct named {
    bool ok = false;
    file_id dir;
    std::string name;
    std::string shown;
    std::string folder;  // the folder's path, its links resolved
};

// A folder's path as the kernel reaches it, for the judgements that know a folder by name.
std::string resolved_folder(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

named entry_of(int dirfd, const char* raw) {
    named e;
    std::string path = raw ? raw : "";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    e.shown = !path.empty() && path[0] == '/' ? path : fd_path(dirfd) + "/" + path;
    const std::size_t slash = path.rfind('/');
    e.name = slash == std::string::npos ? path : path.substr(slash + 1);
    looked dir;
    if (slash == std::string::npos) {
        dir = dirfd == AT_FDCWD ? at(AT_FDCWD, ".", true) : of_fd(dirfd);
        e.folder = fd_path(dirfd);
    } else {
        const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
        dir = at(dirfd, folder, true);
        e.folder = resolved_folder(folder[0] == '/' ? folder : fd_path(dirfd) + "/" + folder);
    }
    e.ok = dir.ok && !e.name.empty();
    e.dir = dir.id;
    return e;
}

disk_call begin(const char* kind, const std::string& shown, disk_change change) {
    disk_call c;
    c.number = call_now();
    c.call = std::string(kind) + "(" + shown + ")";
    c.change = change;
    return c;
}

// A change to the names of folder `e.dir`, of what `object` is.
disk_call in_folder(const char* kind, const std::string& shown, disk_change change, const named& e,
                    const looked& object) {
    disk_call c = begin(kind, shown, change);
    c.object = object.id;
    c.folder = object.folder;
    c.dir = e.dir;
    c.name = e.name;
    c.dir_path = e.folder;
    return c;
}

int opened(const char* kind, int dirfd, const char* path, int flags, mode_t mode, bool plain) {
    const named e = entry_of(dirfd, path);
    const looked before = (flags & O_CREAT) ? at(dirfd, path, false) : looked{};
    const int fd = plain ? passed_to.open(path, flags, mode) : passed_to.openat(dirfd, path, flags, mode);
    if (fd < 0) return fd;
    const looked now = of_fd(fd);
    if ((flags & O_ACCMODE) == O_RDONLY && now.regular) last_opened = now.id;
    if ((flags & O_CREAT) && !before.ok && e.ok && now.ok) {
        disk_call c = in_folder(kind, e.shown, disk_change::name_added, e, now);
        c.fresh = true;
        c.from = last_opened;
        calls_made.push_back(c);
    }
    if ((flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY && now.regular) {
        disk_call c = begin(kind, e.shown, disk_change::written);
        c.object = now.id;
        calls_made.push_back(c);
    }
    return fd;
}

void note_write(const char* kind, int fd, const file_id& from) {
    const looked f = of_fd(fd);
    if (!f.regular) return;
    disk_call c = begin(kind, fd_path(fd), disk_change::written);
    c.object = f.id;
    c.from = from;
    calls_made.push_back(c);
}

int rec_open(const char* path, int flags, mode_t mode) { return opened("open", AT_FDCWD, path, flags, mode, true); }
int rec_openat(int dirfd, const char* path, int flags, mode_t mode) {
    return opened("openat", dirfd, path, flags, mode, false);
}

ssize_t rec_read(int fd, void* buf, size_t count) {
    const ssize_t n = passed_to.read(fd, buf, count);
    if (n > 0) {
        const looked f = of_fd(fd);
        if (f.regular) {
            last_read = f.id;
            last_read_call = call_now();
        }
    }
    return n;
}

ssize_t rec_write(int fd, const void* buf, size_t count) {
    const ssize_t n = passed_to.write(fd, buf, count);
    if (n > 0) note_write("write", fd, last_read_call == call_now() - 1 ? last_read : file_id{});
    return n;
}

ssize_t rec_copy_file_range(int fd_in, off_t* off_in, int fd_out, off_t* off_out, size_t len, unsigned int flags) {
    const ssize_t n = passed_to.copy_file_range(fd_in, off_in, fd_out, off_out, len, flags);
    if (n > 0) note_write("copy_file_range", fd_out, of_fd(fd_in).id);
    return n;
}

ssize_t rec_sendfile(int out_fd, int in_fd, off_t* offset, size_t count) {
    const ssize_t n = passed_to.sendfile(out_fd, in_fd, offset, count);
    if (n > 0) note_write("sendfile", out_fd, of_fd(in_fd).id);
    return n;
}

int rec_fsync(int fd) {
    const int r = passed_to.fsync(fd);
    const looked f = of_fd(fd);
    if (r == 0 && f.ok) {
        disk_call c = begin("fsync", fd_path(fd), f.folder ? disk_change::folder_synced : disk_change::file_synced);
        c.object = f.id;
        c.folder = f.folder;
        calls_made.push_back(c);
    }
    return r;
}

int rec_syncfs(int fd) {
    const int r = passed_to.syncfs(fd);
    struct statfs fs {};
    const looked f = of_fd(fd);
    if (r == 0 && f.ok && ::fstatfs(fd, &fs) == 0) {
        disk_call c = begin("syncfs", fd_path(fd), disk_change::fs_synced);
        c.object = f.id;
        c.fuse = static_cast<unsigned long>(fs.f_type) == fuse_magic;
        calls_made.push_back(c);
    }
    return r;
}

void note_rename(const char* kind, const named& from, const named& to, const looked& moved) {
    if (!from.ok || !to.ok || !moved.ok) return;
    disk_call c = in_folder(kind, from.shown + ", " + to.shown, disk_change::renamed, from, moved);
    c.new_dir = to.dir;
    c.new_name = to.name;
    c.new_dir_path = to.folder;
    calls_made.push_back(c);
}

int rec_renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags) {
    const named from = entry_of(olddirfd, oldpath), to = entry_of(newdirfd, newpath);
    const looked moved = at(olddirfd, oldpath, false);
    const int r = passed_to.renameat2(olddirfd, oldpath, newdirfd, newpath, flags);
    if (r == 0) note_rename("renameat2", from, to, moved);
    return r;
}

int rec_renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
    const named from = entry_of(olddirfd, oldpath), to = entry_of(newdirfd, newpath);
    const looked moved = at(olddirfd, oldpath, false);
    const int r = passed_to.renameat(olddirfd, oldpath, newdirfd, newpath);
    if (r == 0) note_rename("renameat", from, to, moved);
    return r;
}

void note_new_name(const char* kind, const named& e, const looked& made, bool fresh) {
    if (!e.ok || !made.ok) return;
    disk_call c = in_folder(kind, e.shown, disk_change::name_added, e, made);
    c.fresh = fresh;
    calls_made.push_back(c);
}

int rec_mkdirat(int dirfd, const char* path, mode_t mode) {
    const int r = passed_to.mkdirat(dirfd, path, mode);
    if (r == 0) note_new_name("mkdirat", entry_of(dirfd, path), at(dirfd, path, false), true);
    return r;
}

int rec_symlinkat(const char* target, int newdirfd, const char* linkpath) {
    const int r = passed_to.symlinkat(target, newdirfd, linkpath);
    if (r == 0) note_new_name("symlinkat", entry_of(newdirfd, linkpath), at(newdirfd, linkpath, false), true);
    return r;
}

int rec_linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
    const looked source = (flags & AT_EMPTY_PATH) && oldpath && !*oldpath
                              ? of_fd(olddirfd)
                              : at(olddirfd, oldpath, (flags & AT_SYMLINK_FOLLOW) != 0);
    const int r = passed_to.linkat(olddirfd, oldpath, newdirfd, newpath, flags);
    if (r == 0) note_new_name("linkat", entry_of(newdirfd, newpath), source, false);
    return r;
}

int rec_unlinkat(int dirfd, const char* path, int flags) {
    const named e = entry_of(dirfd, path);
    const looked gone = at(dirfd, path, false);
    const int r = passed_to.unlinkat(dirfd, path, flags);
    if (r == 0 && e.ok && gone.ok) {
        calls_made.push_back(in_folder("unlinkat", e.shown, disk_change::name_removed, e, gone));
    }
    return r;
}

int rec_open_tmpfile(int dirfd, int flags, mode_t mode) {
    const int fd = passed_to.open_tmpfile(dirfd, flags, mode);
    const looked made = fd >= 0 ? of_fd(fd) : looked{};
    if (made.ok) {
        disk_call c = begin("open_tmpfile", fd_path(dirfd), disk_change::made);
        c.object = made.id;
        c.from = last_opened;
        calls_made.push_back(c);
    }
    return fd;
}

// The calls the recording wraps, each by the function rec_<name> above.
#define RECORDED_CALLS(X)                                                                          \
    X(open) X(openat) X(read) X(write) X(copy_file_range) X(sendfile) X(fsync) X(syncfs)          \
    X(renameat2) X(renameat) X(mkdirat) X(symlinkat) X(linkat) X(unlinkat) X(open_tmpfile)

// --- bytes ---------------------------------------------------------------------------------

using byte_fields::put_number;

void put(std::string& b, std::uint64_t v) { put_number(b, v); }
void put(std::string& b, const std::string& s) { byte_fields::put_text<std::uint64_t>(b, s); }
void put(std::string& b, const file_id& id) {
    put(b, id.dev);
    put(b, id.ino);
}

file_id take_id(byte_fields::taker& in) {
    file_id f;
    f.dev = in.number<std::uint64_t>();
    f.ino = in.number<std::uint64_t>();
    return f;
}

}  // namespace

void record_disk_calls() {
    if (recording) stop_recording_disk_calls();
    calls_made.clear();
    posix::syscall_table& t = posix::syscalls();
    passed_to = t;
#define WRAP(call) t.call = rec_##call;
    RECORDED_CALLS(WRAP)
#undef WRAP
    recording = true;
}

void stop_recording_disk_calls() {
    if (!recording) return;
    posix::syscall_table& t = posix::syscalls();
#define PUT_BACK(call) t.call = passed_to.call;
    RECORDED_CALLS(PUT_BACK)
#undef PUT_BACK
    recording = false;
}

const std::vector<disk_call>& recorded_disk_calls() { return calls_made; }

std::string encode_disk_calls(const std::vector<disk_call>& calls) {
    std::string b;
    put(b, static_cast<std::uint64_t>(calls.size()));
    for (const disk_call& c : calls) {
        put(b, static_cast<std::uint64_t>(c.number));
        put(b, c.call);
        put(b, static_cast<std::uint64_t>(c.change));
        put(b, c.object);
        put(b, static_cast<std::uint64_t>(c.fresh) | static_cast<std::uint64_t>(c.folder) << 1 |
                   static_cast<std::uint64_t>(c.fuse) << 2);
        put(b, c.dir);
        put(b, c.name);
        put(b, c.new_dir);
        put(b, c.new_name);
        put(b, c.from);
        put(b, c.dir_path);
        put(b, c.new_dir_path);
    }
    return b;
}

std::vector<disk_call> decode_disk_calls(const std::string& bytes) {
    byte_fields::taker in{bytes};
    std::vector<disk_call> calls;
    const std::uint64_t n = in.number<std::uint64_t>();
    for (std::uint64_t i = 0; in.ok && i < n; ++i) {
        disk_call c;
        c.number = static_cast<long>(in.number<std::uint64_t>());
        c.call = in.text<std::uint64_t>();
        c.change = static_cast<disk_change>(in.number<std::uint64_t>());
        c.object = take_id(in);
        const std::uint64_t bits = in.number<std::uint64_t>();
        c.fresh = bits & 1;
        c.folder = bits & 2;
        c.fuse = bits & 4;
        c.dir = take_id(in);
        c.name = in.text<std::uint64_t>();
        c.new_dir = take_id(in);
        c.new_name = in.text<std::uint64_t>();
        c.from = take_id(in);
        c.dir_path = in.text<std::uint64_t>();
        c.new_dir_path = in.text<std::uint64_t>();
        if (in.ok) calls.push_back(c);
    }
    return calls;
}

}  // namespace power_cut
