// The freedesktop.org trash: what FO_DELETE with FOF_ALLOWUNDO does on this build, so that file
// managers, trash-cli and gio list and restore what the program removed.
#pragma once

#include <string_view>

namespace posix {

// Moves one item (a file, a link, or a folder with everything in it, in one rename) into the
// trash that serves its file system, after writing its info file. Returns 0, or the errno that
// says why it stayed where it is: ENOENT (missing), EBUSY ("/" or a mount point), EINVAL (the
// trash itself, inside it or above it, or a ".." component), ENOTSUP (no usable trash), or what
// the file system answered. Nothing is ever deleted.
int trash_item(std::string_view native_path);

}  // namespace posix
