// Windows-form paths as this machine names them, and its own paths resolved as the kernel does.
#pragma once

#include <string>

#include "tests/support/utf_text.h"

namespace lost {

// The path a Windows-form path names here: both separators split components, and repeated or
// trailing separators, "." and ".." are resolved (as the kernel does where no link is on the
// way, as in a sandbox's own folders).
std::string posix_form(const std::string& windows_form);
// The same for a path of this machine.
std::string resolved_form(const std::string& path);

}  // namespace lost
