#pragma once

#include <string>

// True when the path, its separators normalised and one trailing separator removed, names an
// existing folder (or device). One attribute query at most; the argument is never changed.
bool directory_exists(const std::u16string& path);

// True when the path, exactly as given, names an existing item that is not a folder.
bool file_exists(const std::u16string& path);
