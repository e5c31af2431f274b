// What a folder holds, as a test compares it: the tree below it, and a trash's info files.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Every path below `top`, relative, in UTF-8 with "/" separators, sorted, folders with a trailing "/", links as "name -> target";
// `left_out` (relative to `top`), when given, is listed with nothing below it or itself.
std::vector<std::string> listing(const std::filesystem::path& top,
                                 const std::filesystem::path& left_out = {});

// The info files of a trash folder: name in files/ -> content, sorted by name.
std::vector<std::pair<std::string, std::string>> info_files(const std::filesystem::path& trash);
