// The freedesktop.org trash: what FO_DELETE with FOF_ALLOWUNDO does on this build, so that file
// managers, trash-cli and gio list and restore what the program removed.
#pragma once

#include <string>
#include <string_view>

namespace posix {

// Moves one item (a file, a link, or a folder with everything in it, in one rename) into the
// trash that serves its file system, after writing its info file. Returns 0, or the errno that
// says why it stayed where it is: ENOENT (missing), EBUSY ("/" or a mount point), EINVAL (the
// trash itself, inside it or above it, or a last component "." or ".."), ENOTSUP (no usable
// trash; without a home trash nothing goes anywhere, whichever file system the item is on), or
// what the file system answered. A ".." is resolved as the kernel resolves it. Nothing is ever
// deleted.
int trash_item(std::string_view native_path);

// Where trash_item put an item: its place in files/ and its info file.
struct trashed_item {
    std::string files_path;
    std::string info_path;
};
// As above; on success `where` (when given) says where the item went, and the item's name
// there is on disk before the call returns, for a caller that relies on it being there.
int trash_item(std::string_view native_path, trashed_item* where);
// Puts an item that trash_item moved back at `native_path` without replacing anything (one
// rename with RENAME_NOREPLACE), then removes its info file. 0, or the errno.
int untrash_item(const trashed_item& where, std::string_view native_path);

}  // namespace posix
