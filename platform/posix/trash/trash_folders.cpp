#include "platform/posix/trash/trash_folders.h"

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/posix/folders/make_folders.h"
#include "platform/posix/kernel/absolute_path.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/kernel/kernel_paths.h"
#include "platform/posix/folders/xdg_folders.h"

namespace posix {
namespace {

// Resolves the deepest folder of `path` that exists and puts the missing rest after it. A ".."
// in the missing rest has nothing the kernel could resolve it against: ENOTSUP. What exists
// must be a folder (ENOTDIR for a FIFO, a device or a file), since nothing can be made in it.
int resolve_partly(std::string_view path, std::string& resolved, dev_t& device) {
    // "//" and "." left out; ".." kept for the kernel.
    std::vector<std::string_view> parts;
    for (const std::string_view part : path_components(path))
        if (part != ".") parts.push_back(part);
    for (std::size_t existing = parts.size();; --existing) {
        std::string prefix = "/";
        for (std::size_t k = 0; k < existing; ++k) prefix = join(prefix, parts[k]);
        char buf[PATH_MAX];
        if (sys_realpath(prefix.c_str(), buf)) {
            struct stat st {};
            if (sys_stat(buf, &st) != 0) return errno;
            if (!S_ISDIR(st.st_mode)) return ENOTDIR;
            resolved = buf;
            for (std::size_t k = existing; k < parts.size(); ++k) resolved = join(resolved, parts[k]);
            device = st.st_dev;
            return 0;
        }
        if (errno != ENOENT) return errno;
        if (existing == 0 || parts[existing - 1] == "..") return ENOTSUP;
    }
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
        if (const int error = make_folder_durably(p, 0700); error && error != EEXIST) return error;
        if (const int error = owned_folder(p, uid)) return error;
    }
    return 0;
}

}  // namespace

int find_home_trash(home_trash& trash) {
    const std::optional<std::string> data = xdg_folder("XDG_DATA_HOME", ".local/share");
    if (!data) return ENOTSUP;
    trash.spelled = folded_path(*data + "/Trash", "/");
    // The folder above is resolved; the trash itself is then checked as it stands, never
    // followed should it be a link.
    std::string resolved_data;
    if (const int error = resolve_partly(*data, resolved_data, trash.device)) return error;
    trash.path = join(resolved_data, "Trash");
    return 0;
}

int check_home_trash(const std::string& trash, uid_t uid) {
    for (const std::string& p : {trash, trash + "/info", trash + "/files"}) {
        const int error = owned_folder(p, uid);
        if (error && error != ENOENT) return error;  // a missing one is made when first needed
    }
    return 0;
}

int open_home_trash(const std::string& trash, dev_t device, uid_t uid) {
    if (const int error = make_folder_chain(trash, 0700)) return error;
    if (const int error = owned_folder(trash, uid)) return error;
    if (const int error = ensure_info_and_files(trash, uid)) return error;
    struct stat st {};
    if (sys_stat((trash + "/files").c_str(), &st) != 0) return errno;
    return st.st_dev == device ? 0 : EXDEV;
}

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

std::optional<trash_dir> topdir_trash_for(const std::string& top, uid_t uid) {
    const std::string uid_text = std::to_string(uid);
    const std::string admin = join(top, ".Trash");
    struct stat st {};
    if (sys_lstat(admin.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const std::string mine = admin + "/" + uid_text;
        if (const int error = make_folder_durably(mine, 0700); error == 0 || error == EEXIST) {
            if (owned_folder(mine, uid) == 0 && ensure_info_and_files(mine, uid) == 0)
                return trash_dir{mine, top};
        }
    }
    const std::string own = join(top, ".Trash-" + uid_text);
    const int error = make_folder_durably(own, 0700);
    if (error && error != EEXIST) return std::nullopt;
    const bool made = error == 0;
    if (owned_folder(own, uid) != 0) {
        // A file system that fixes owners by mount option: the folder we just made is not
        // ours to use, so it goes again.
        if (made) sys_unlinkat(AT_FDCWD, own.c_str(), AT_REMOVEDIR);
        return std::nullopt;
    }
    if (ensure_info_and_files(own, uid) != 0) return std::nullopt;
    return trash_dir{own, top};
}

}  // namespace posix
