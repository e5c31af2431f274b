// Files as the tests make and read them, and paths in the core's UTF-16.
#pragma once

#include <filesystem>
#include <string>

void write_file(const std::filesystem::path& p, const std::string& bytes);  // with its folders
std::string read_file(const std::filesystem::path& p);                      // empty when missing
std::u16string wide_path(const std::filesystem::path& p);
