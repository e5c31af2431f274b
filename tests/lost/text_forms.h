// Conversions between the program's UTF-16 Windows-form paths and this machine's UTF-8 paths.
#pragma once

#include <string>

namespace lost {

std::u16string utf16(const std::string& utf8);
std::string utf8(const std::u16string& utf16);

// The path a Windows-form path names here: both separators split components, and a trailing
// separator is dropped.
std::string posix_form(const std::string& windows_form);

}  // namespace lost
