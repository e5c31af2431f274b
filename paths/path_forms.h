#pragma once

#include <string>

// The program's one path separator.
inline constexpr char16_t path_separator = u'\\';

// Paths of this many code units or more need the extended-length form for the attribute query.
inline constexpr std::size_t long_path_threshold = 260;

// Every "/" and "\" becomes the path separator, in place.
void normalize_separators(std::u16string& path);

// The extended-length form of a long drive or share path; any other path comes back unchanged.
std::u16string to_long_path(const std::u16string& path);

// The path without the last extension of its final component (from the last dot on).
std::u16string strip_extension(const std::u16string& path);

// The folder that holds the path's final component: the path up to its last "\" or "/",
// without it. Empty when the path has no separator.
std::u16string parent_folder(const std::u16string& path);
