#pragma once

#include <string_view>

namespace posix {

// True when a path's last component is a pattern ("*" or "?" in it).
bool is_wildcard(std::string_view component);

// Windows matching: "*" any run, "?" one character, letters in either case; "*.*" matches every
// name, with or without a dot, and a pattern ending in ".*" also matches the name without it.
bool wildcard_matches(std::string_view pattern, std::string_view name);

}  // namespace posix
