// The program's paths arrive in Windows form: "\" and "/" both separate components, as in
// "/home/ana/Documents\Tivalde\Lark Beta\Database". A file name that itself holds a backslash
// cannot be addressed; that is the known price of the form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace posix {

// The kernel's form of a seam path: UTF-8, every "\" turned into "/", the extended-length
// forms read ("\\?\UNC\server\rest" is //server/rest, a "\\?\" before any other path
// dropped). Nothing for an unpaired surrogate.
std::optional<std::string> native_path(std::u16string_view windows_path);

// The same for a NUL-ended wide string from the seam; nothing for a null pointer.
std::optional<std::string> native_path(const char16_t* windows_path);

// An absolute path with "//" and "." components folded and no trailing "/", the last component
// kept as it is (a link stays a link). Nothing for a ".." component, which could only be folded
// by guessing at links. A relative path is taken from `cwd`.
std::optional<std::string> clean_absolute(std::string_view path, std::string_view cwd);

// "/a/b" -> "/a" and "b"; "/a" -> "/" and "a".
std::string parent_of(std::string_view clean);
std::string name_of(std::string_view clean);
std::string join(std::string_view folder, std::string_view name);

// True when `inner` is `outer` or lies below it (both clean).
bool is_within(std::string_view inner, std::string_view outer);

}  // namespace posix
