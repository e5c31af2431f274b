// A path from the program as the layer acts on it: absolute and clean, with any ".." taken as
// the kernel takes it.
#pragma once

#include <string>
#include <string_view>

namespace posix {

// `path` made absolute against the working folder (read only when `path` is relative), "//"
// and "." folded, and a ".." resolved through the real folders: the part up to the last ".."
// is resolved as the kernel resolves it (following links, so "link/.." is the parent of the
// link's target), and the rest is kept as written, the last component untouched so that a
// link stays a link. 0 with `clean` set; the errno of reading the working folder or of
// resolving the part with ".." (ENOENT when a folder on the way is missing); or EINVAL when
// the last component is "." or "..", which names no item of its own.
int absolute_clean_path(std::string_view path, std::string& clean);

// The same for a folder that is only opened, never renamed: a last "." or ".." is resolved too.
int absolute_folder_path(std::string_view path, std::string& clean);

}  // namespace posix
