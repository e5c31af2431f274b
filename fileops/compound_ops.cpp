#include "fileops/compound_ops.h"

#include "fileops/shell_ops.h"
#include "log/echo_nospace.h"
#include "paths/existence.h"
#include "paths/path_forms.h"
#include "platform/win32_api.h"

namespace {
constexpr char16_t wildcard_all[] = u"\\*.*";
constexpr const char16_t* sidecar_suffixes[] = {u".db-journal", u".db-shm", u".db-wal", u".bak"};
constexpr char16_t database_suffix[] = u".db";
constexpr char16_t backup_suffix[] = u".bak";

void write_no_move_line(const std::u16string& target) {
    echo_nospace() << "  No move (exists): " << target;
}

bool is_directory_empty(const std::u16string& path) {
    return os().PathIsDirectoryEmptyW(wide(path)) != 0;
}

// True when `target` is a folder to move into: one that is there, or one made here because
// nothing was. Handed a missing target, a shell may take it for the new name of a single file
// and then replace that file with the next one. A file at the target stops the move, and so
// does a folder that cannot be made or that someone else made meanwhile.
bool target_folder_ready(const std::u16string& target) {
    const item_state state = query_item(target);
    if (state == item_state::folder) return true;
    if (state == item_state::file) return false;
    return os().SHCreateDirectoryExW(nullptr, wide(target), nullptr) == ERROR_SUCCESS;
}
}  // namespace

bool force_delete(const std::u16string& path) {
    if (directory_exists(path)) {
        echo_nospace() << "Force delete dir: " << path;
        return recycle_item(path);
    }
    if (file_exists(path)) {
        echo_nospace() << "Force delete file: " << path;
        return recycle_item(path);
    }
    return false;
}

bool force_delete_sidecars(const std::u16string& file_path) {
    const std::u16string base = strip_extension(file_path);
    // A journal, WAL or shared-memory file beside its database is part of that database: the
    // hot journal repairs it and the WAL holds committed transactions. Only the backup may go.
    // A query that failed without saying "not found" leaves the database possibly there.
    if (file_may_exist(base + database_suffix)) return force_delete(base + backup_suffix);
    bool any_removed = false;
    for (const char16_t* suffix : sidecar_suffixes)
        if (force_delete(base + suffix)) any_removed = true;
    return any_removed;
}

bool is_empty_or_missing(const std::u16string& path) {
    if (!directory_exists(path)) return true;
    return is_directory_empty(path);
}

bool delete_dir_if_empty(const std::u16string& path) {
    if (!directory_exists(path)) return false;
    if (!is_directory_empty(path)) return false;
    echo_nospace() << "Delete dir, because empty: " << path;
    return recycle_item(path);
}

bool move_contents_if_non_empty(const std::u16string& source, const std::u16string& target) {
    bool moved = false;
    if (directory_exists(source) && !is_directory_empty(source)) {
        echo_nospace() << "Move, because non-empty: " << source << " -> " << target;
        moved = target_folder_ready(target) && move_item(source + wildcard_all, target);
    }
    delete_dir_if_empty(source);
    return moved;
}

void make_folder_for(const std::u16string& target) {
    const std::u16string folder = parent_folder(target);
    if (folder.empty() || query_item(folder) != item_state::missing) return;
    os().SHCreateDirectoryExW(nullptr, wide(folder), nullptr);
}

bool target_item_blocks_move(const std::u16string& target) {
    const item_state state = query_item(target);
    if (state != item_state::file && state != item_state::folder) return false;
    write_no_move_line(target);
    return true;
}

bool move_unless_target_exists(const std::u16string& source, const std::u16string& target,
                               bool overwrite) {
    if (!overwrite && file_exists(target)) {
        write_no_move_line(target);
        return false;
    }
    echo_nospace() << "Move: " << source << " -> " << target;
    return move_item(source, target);
}
