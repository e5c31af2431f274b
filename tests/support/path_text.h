// Paths as the UTF-8 text tests write and compare, with "/" between components on every build
// (a Windows path's own form would use "\" and the ANSI code page).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

std::string utf8_text(const std::filesystem::path& path);
std::filesystem::path path_of_utf8(std::string_view text);
