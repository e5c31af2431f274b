// The seam's path forms. The program's paths arrive in Windows form: "\" and "/" both separate
// components, as in "/home/ana/Documents\Tivalde\Lark Beta\Database". A file name that itself
// holds a backslash cannot be addressed; that is the known price of the form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The kernel's forms, for the files that take both from here.
#include "platform/posix/kernel/kernel_paths.h"

namespace posix {

// The kernel's form of a seam path: UTF-8, every "\" turned into "/", the extended-length
// forms read ("\\?\UNC\server\rest" is //server/rest, a "\\?\" before any other path
// dropped). Nothing for an unpaired surrogate.
std::optional<std::string> native_path(std::u16string_view windows_path);

// The same for a NUL-ended wide string from the seam; nothing for a null pointer.
std::optional<std::string> native_path(const char16_t* windows_path);

}  // namespace posix
