// Conversions between the program's UTF-16 Windows-form paths and this machine's UTF-8 paths.
#pragma once

#include <string>

namespace lost {

std::u16string utf16(const std::string& utf8);
std::string utf8(const std::u16string& utf16);

// The path a Windows-form path names here: both separators split components, and repeated or
// trailing separators, "." and ".." are resolved (as the kernel does where no link is on the
// way, as in a sandbox's own folders).
std::string posix_form(const std::string& windows_form);
// The same for a path of this machine.
std::string resolved_form(const std::string& path);

}  // namespace lost
