#include "paths/existence.h"

#include "paths/path_forms.h"
#include "platform/win32_api.h"

namespace {
// The attributes of the path, or INVALID_FILE_ATTRIBUTES; always in the extended form when long.
DWORD query_attributes(const std::u16string& path) {
    return os().GetFileAttributesW(wide(to_long_path(path)));
}

// The single-dot forms: "." stands for the current folder. Of the two readings left open for a
// dot followed by another character, the one that keeps such a name as it is was chosen: it is
// a real (if unusual) file name, and turning it into the current folder would answer for a
// different item.
void adjust_for_query(std::u16string& copy) {
    const std::size_t n = copy.size();
    if (n == 1) return;
    if (n == 2 && copy[1] == u':') {
        copy.push_back(path_separator);
        return;
    }
    if (n == 2 && copy[0] == u'.') {
        if (copy[1] == path_separator) copy.resize(1);
        return;
    }
    if (n == 3 && copy[1] == u':') return;
    if (copy.back() == path_separator) copy.pop_back();
}
}  // namespace

bool directory_exists(const std::u16string& path) {
    if (path.empty()) return false;
    std::u16string copy = path;
    normalize_separators(copy);
    adjust_for_query(copy);
    const DWORD attributes = query_attributes(copy);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0;
}

bool file_exists(const std::u16string& path) {
    const DWORD attributes = query_attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

item_state query_item(const std::u16string& path) {
    const DWORD attributes = query_attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Read at once: the thread's last error belongs to the query just made.
        const DWORD error = os().GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return item_state::missing;
        return item_state::unknown;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? item_state::folder : item_state::file;
}

bool file_may_exist(const std::u16string& path) {
    const item_state state = query_item(path);
    return state == item_state::file || state == item_state::unknown;
}
