// Paths in the kernel's form, "/"-separated bytes, taken apart and put together by their text
// alone: nothing here asks the kernel (absolute_path.h resolves through it).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace posix {

// The non-empty components of a path split at "/", "." and ".." kept as they stand.
std::vector<std::string_view> path_components(std::string_view path);

// The last component, trailing "/" aside: "/a/b//" -> "b"; empty for "/" and "".
std::string_view last_component(std::string_view path);

// "//home//ana/" -> "/home/ana": every run of "/" made one, and no "/" at the end but the root.
std::string single_slashes(std::string_view path);

// An absolute path with "//" and "." components folded and no trailing "/", the last component
// kept as it is (a link stays a link). Nothing for a ".." component, which could only be folded
// by guessing at links. A relative path is taken from `cwd`.
std::optional<std::string> folded_path(std::string_view path, std::string_view cwd);

// For a folded path: "/a/b" -> "/a" and "b"; "/a" -> "/" and "a".
std::string parent_of(std::string_view clean);
std::string name_of(std::string_view clean);
std::string join(std::string_view folder, std::string_view name);

// True when `inner` is `outer` or lies below it (both folded): a whole component at a time, so
// "/a/bc" is not below "/a/b".
bool is_within(std::string_view inner, std::string_view outer);

}  // namespace posix
