// A path from the program as the layer acts on it: absolute and clean.
#pragma once

#include <string>
#include <string_view>

namespace posix {

// `path` made absolute against the working folder (read only when `path` is relative) and
// cleaned by clean_absolute. 0 with `clean` set; the errno of reading the working folder; or
// EINVAL for a ".." component.
int absolute_clean_path(std::string_view path, std::string& clean);

}  // namespace posix
