#include "platform/posix/trash.h"

#include <sys/sysmacros.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/absolute_path.h"
#include "platform/posix/make_folders.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/windows_paths.h"
#include "platform/posix/xdg_folders.h"

namespace posix {
namespace {

// A trash folder ready to take an item: its `info` and `files` folders open.
struct trash_dir {
    std::string path;    // the folder holding info/ and files/
    std::string topdir;  // the mount it serves; empty for the home trash
};

// The home trash: its place below the data folder as the kernel resolves that folder, its path
// as the environment spells it (when that is clean), and the device it lives on, or will once
// made.
struct home_trash {
    std::string path;
    std::optional<std::string> spelled;
    dev_t device = 0;
};

// The components of an absolute path, "//" and "." left out; ".." kept for the kernel.
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t end = path.find('/', i);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(i, end - i);
        if (!part.empty() && part != ".") out.emplace_back(part);
        i = end + 1;
    }
    return out;
}

// Resolves the deepest folder of `path` that exists and puts the missing rest after it. A ".."
// in the missing rest has nothing the kernel could resolve it against: ENOTSUP.
int resolve_partly(std::string_view path, std::string& resolved, dev_t& device) {
    const std::vector<std::string> parts = components(path);
    for (std::size_t existing = parts.size();; --existing) {
        std::string prefix = "/";
        for (std::size_t k = 0; k < existing; ++k) prefix = join(prefix, parts[k]);
        char buf[PATH_MAX];
        if (sys_realpath(prefix.c_str(), buf)) {
            struct stat st {};
            if (sys_stat(buf, &st) != 0) return errno;
            resolved = buf;
            for (std::size_t k = existing; k < parts.size(); ++k) resolved = join(resolved, parts[k]);
            device = st.st_dev;
            return 0;
        }
        if (errno != ENOENT) return errno;
        if (existing == 0 || parts[existing - 1] == "..") return ENOTSUP;
    }
}

// ${XDG_DATA_HOME:-$HOME/.local/share}/Trash; ENOTSUP when neither names a folder, since an
// item must then stay where it is rather than go to a trash no file manager shows.
int find_home_trash(home_trash& trash) {
    const std::optional<std::string> data = xdg_folder("XDG_DATA_HOME", ".local/share");
    if (!data) return ENOTSUP;
    trash.spelled = clean_absolute(*data + "/Trash", "/");
    // The folder above is resolved; the trash itself is then checked as it stands, never
    // followed should it be a link.
    std::string resolved_data;
    if (const int error = resolve_partly(*data, resolved_data, trash.device)) return error;
    trash.path = join(resolved_data, "Trash");
    return 0;
}

// A folder of ours: a real folder (not a link) owned by the user. 0 or an errno.
int owned_folder(const std::string& path, uid_t uid) {
    struct stat st {};
    if (sys_lstat(path.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    return st.st_uid == uid ? 0 : EACCES;
}

int ensure_info_and_files(const std::string& trash, uid_t uid) {
    for (const char* sub : {"/info", "/files"}) {
        const std::string p = trash + sub;
        if (sys_mkdirat(AT_FDCWD, p.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (const int error = owned_folder(p, uid)) return error;
    }
    return 0;
}

// The home trash, made as needed; 0 or an errno.
int open_home_trash(const std::string& trash, dev_t device, uid_t uid) {
    if (!make_folder_chain(trash, 0700)) return errno;
    if (const int error = owned_folder(trash, uid)) return error;
    if (const int error = ensure_info_and_files(trash, uid)) return error;
    struct stat st {};
    if (sys_stat((trash + "/files").c_str(), &st) != 0) return errno;
    return st.st_dev == device ? 0 : EXDEV;
}

// The mount point holding `folder` (a resolved folder on `device`). An errno when a folder on
// the way up cannot be examined, since a guess would put the trash where no tool looks for it.
int topdir_of(const std::string& folder, dev_t device, std::string& top) {
    top = folder;
    while (top != "/") {
        const std::string up = parent_of(top);
        struct stat st {};
        if (sys_stat(up.c_str(), &st) != 0) return errno;
        if (st.st_dev != device) break;
        top = up;
    }
    return 0;
}

// $topdir/.Trash/$uid when .Trash is a real, sticky folder, else $topdir/.Trash-$uid.
std::optional<trash_dir> topdir_trash_for(const std::string& top, uid_t uid) {
    const std::string uid_text = std::to_string(uid);
    const std::string admin = join(top, ".Trash");
    struct stat st {};
    if (sys_lstat(admin.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const std::string mine = admin + "/" + uid_text;
        if (sys_mkdirat(AT_FDCWD, mine.c_str(), 0700) == 0 || errno == EEXIST) {
            if (owned_folder(mine, uid) == 0 && ensure_info_and_files(mine, uid) == 0)
                return trash_dir{mine, top};
        }
    }
    const std::string own = join(top, ".Trash-" + uid_text);
    bool made = false;
    if (sys_mkdirat(AT_FDCWD, own.c_str(), 0700) == 0) {
        made = true;
    } else if (errno != EEXIST) {
        return std::nullopt;
    }
    if (owned_folder(own, uid) != 0) {
        // A file system that fixes owners by mount option: the folder we just made is not
        // ours to use, so it goes again.
        if (made) sys_unlinkat(AT_FDCWD, own.c_str(), AT_REMOVEDIR);
        return std::nullopt;
    }
    if (ensure_info_and_files(own, uid) != 0) return std::nullopt;
    return trash_dir{own, top};
}

bool unreserved_byte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '~' || c == '/' || c == '-';
}

std::string percent_encoded(std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved_byte(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

// Local time as YYYY-MM-DDThh:mm:ss, nothing more: the one form every reader parses.
std::string deletion_date() {
    struct timespec now {};
    sys_clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    const time_t seconds = now.tv_sec;
    if (!localtime_r(&seconds, &local)) return "9999-12-31T23:59:59";
    char buf[32];
    if (std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local) != 19) return "9999-12-31T23:59:59";
    return buf;
}

// Where a cut of `s` before byte `at` would split a well-formed UTF-8 sequence, the start of
// that sequence (unless that leaves nothing); else `at`. Other bytes are cut where they stand.
std::size_t cut_keeping_utf8(std::string_view s, std::size_t at) {
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        const auto c = static_cast<unsigned char>(s[at - back]);
        if ((c & 0xC0) == 0x80) continue;
        const std::size_t length = c >= 0xF5 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
        if (length <= back || at - back == 0) return at;
        for (std::size_t k = at; k < at - back + length; ++k)
            if (k >= s.size() || (static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return at;
        return at - back;
    }
    return at;
}

// At most `limit` bytes of `name`, cut from the end of the part before the extension, never
// to nothing. Names are bytes: only a UTF-8 sequence that is there is kept whole.
std::string shortened(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) return name;
    const std::size_t dot = name.find('.', 1);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    std::string_view stem = std::string_view(name).substr(0, dot);
    if (ext.size() + 1 > limit) {
        ext.clear();
        stem = name;
    }
    return std::string(stem.substr(0, cut_keeping_utf8(stem, limit - ext.size()))) + ext;
}

// "a.tar.gz" -> "a.2.tar.gz", "a" -> "a.2": the number goes before the first dot.
std::string numbered(const std::string& name, int n) {
    const std::size_t dot = name.find('.', 1);
    const std::string tag = "." + std::to_string(n);
    if (dot == std::string::npos) return name + tag;
    return name.substr(0, dot) + tag + name.substr(dot);
}

constexpr std::size_t name_max = 255;
constexpr std::string_view info_suffix = ".trashinfo";

// Reserves info/NAME.trashinfo with O_EXCL for a NAME free in files/ too, and writes it whole.
// Returns 0 with `chosen` set, or an errno.
int reserve_info(int info_fd, int files_fd, const std::string& item_name, const std::string& content,
                 std::string& chosen) {
    std::size_t limit = name_max - info_suffix.size();
    for (int n = 1; n <= 10000; ++n) {
        const std::string base = shortened(item_name, limit);
        const std::string candidate = n == 1 ? base : shortened(numbered(base, n), limit);
        struct stat st {};
        if (sys_fstatat(files_fd, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (errno != ENOENT) return errno;  // never take a name we cannot see is free
        const std::string info_name = candidate + std::string(info_suffix);
        const int fd = sys_openat(info_fd, info_name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            if (errno == ENAMETOOLONG && limit > 16) {
                limit -= 16;
                --n;
                continue;
            }
            return errno;
        }
        const bool written = write_all(fd, content.data(), content.size()) && sys_fsync(fd) == 0;
        const int write_error = written ? 0 : errno;
        const bool closed = sys_close(fd) == 0;
        if (!written || !closed) {
            const int error = written ? errno : write_error;
            sys_unlinkat(info_fd, info_name.c_str(), 0);
            return error ? error : EIO;
        }
        chosen = candidate;
        return 0;
    }
    return EEXIST;
}

bool touches(const std::string& item, const std::string& trash) {
    return is_within(item, trash) || is_within(trash, item);
}

// An item as trash_item sees it: its path as given (clean), where it really is (the folder
// resolved, the name kept, so a link stays a link), and the device a rename of it sees.
struct item_place {
    std::string clean;
    std::string real_parent;
    std::string real;
    std::string name;
    dev_t device = 0;
};

// Finds the item; refuses "/" and mount points (EBUSY).
int examine_item(std::string_view native, item_place& item) {
    if (native.empty()) return ENOENT;
    if (const int error = absolute_clean_path(native, item.clean)) return error;
    if (item.clean == "/") return EBUSY;

    struct statx st {};
    if (sys_statx(AT_FDCWD, item.clean.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_INO, &st) != 0)
        return errno;
    if ((st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return EBUSY;
    const bool is_folder = S_ISDIR(st.stx_mode);
    const dev_t own_device = makedev(st.stx_dev_major, st.stx_dev_minor);

    item.name = name_of(item.clean);
    char parent_buf[PATH_MAX];
    if (!sys_realpath(parent_of(item.clean).c_str(), parent_buf)) return errno;
    item.real_parent = parent_buf;
    struct stat parent {};
    if (sys_stat(item.real_parent.c_str(), &parent) != 0) return errno;
    if (is_folder && own_device != parent.st_dev) return EBUSY;  // a mount point
    // A file's own device can differ from its folder's on overlay file systems; the folder's
    // is the one a rename sees.
    item.device = is_folder ? own_device : parent.st_dev;
    item.real = join(item.real_parent, item.name);
    return 0;
}

// The trash that serves the item, made as needed: the home trash for an item on its file
// system, else the top-folder trash of the item's mount. Refuses the trash itself, anything in
// it and anything above it (EINVAL). Without a home trash nothing is trashed: an item never
// falls back to a top-folder trash because the home trash is unknown or failed.
int trash_for(const item_place& item, trash_dir& trash) {
    const uid_t uid = sys_geteuid();
    home_trash home;
    if (const int error = find_home_trash(home)) return error;
    if (touches(item.real, home.path) || (home.spelled && touches(item.clean, *home.spelled))) return EINVAL;

    // An item on the home trash's file system goes there or nowhere: a failing home trash must
    // not scatter the user's items into the mount's top folder.
    if (home.device == item.device) {
        if (const int error = open_home_trash(home.path, item.device, uid)) return error;
        trash = trash_dir{home.path, ""};
        return 0;
    }
    std::string top;
    if (const int error = topdir_of(item.real_parent, item.device, top)) return error;
    const std::string uid_text = std::to_string(uid);
    if (touches(item.real, join(top, ".Trash")) || touches(item.real, join(top, ".Trash-" + uid_text)))
        return EINVAL;
    std::optional<trash_dir> found = topdir_trash_for(top, uid);
    if (!found) return ENOTSUP;
    trash = std::move(*found);
    return 0;
}

// The info file: the path absolute in the home trash, relative to the mount in a top-folder
// trash.
std::string info_file_text(const item_place& item, const trash_dir& trash) {
    const std::string original =
        trash.topdir.empty() ? item.clean : item.real.substr(trash.topdir == "/" ? 1 : trash.topdir.size() + 1);
    return "[Trash Info]\nPath=" + percent_encoded(original) + "\nDeletionDate=" + deletion_date() + "\n";
}

// Reserves the info file, then moves the item in with one rename; the info file goes again
// when the rename fails.
int move_into(const item_place& item, const trash_dir& trash, const std::string& info, trashed_item* where) {
    fd_guard info_fd(sys_open((trash.path + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (info_fd.fd < 0) return errno;
    fd_guard files_fd(sys_open((trash.path + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (files_fd.fd < 0) return errno;

    std::string chosen;
    if (const int error = reserve_info(info_fd.fd, files_fd.fd, item.name, info, chosen)) return error;

    int moved = sys_renameat2(AT_FDCWD, item.real.c_str(), files_fd.fd, chosen.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == ENOSYS || errno == EINVAL)) {
        // A file system without RENAME_NOREPLACE: the name was seen free a moment ago. (A folder
        // moved into itself fails here again, with the same error.)
        moved = sys_renameat(AT_FDCWD, item.real.c_str(), files_fd.fd, chosen.c_str());
    }
    if (moved != 0) {
        const int error = errno;
        sys_unlinkat(info_fd.fd, (chosen + std::string(info_suffix)).c_str(), 0);
        return error;
    }
    if (where) {
        where->files_path = trash.path + "/files/" + chosen;
        where->info_path = trash.path + "/info/" + chosen + std::string(info_suffix);
    }
    return 0;
}

}  // namespace

int trash_item(std::string_view native) { return trash_item(native, nullptr); }

int trash_item(std::string_view native, trashed_item* where) {
    item_place item;
    if (const int error = examine_item(native, item)) return error;
    trash_dir trash;
    if (const int error = trash_for(item, trash)) return error;
    return move_into(item, trash, info_file_text(item, trash), where);
}

int untrash_item(const trashed_item& where, std::string_view native) {
    if (where.files_path.empty() || where.info_path.empty() || native.empty()) return EINVAL;
    const std::string target(native);
    // No fallback to a plain rename: putting back must never replace what now stands there.
    if (sys_renameat2(AT_FDCWD, where.files_path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
        return errno;
    // The item is back; an info file left over would only list an entry that cannot be restored.
    if (sys_unlinkat(AT_FDCWD, where.info_path.c_str(), 0) != 0) return errno;
    return 0;
}

}  // namespace posix
