// UTF-16 <-> UTF-8 at the layer's boundary. The core speaks UTF-16, the kernel takes bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace posix {

// Nothing when the text holds an unpaired surrogate: such a name cannot be spelled in UTF-8, and
// a call must fail rather than act on a mangled name.
std::optional<std::string> to_utf8(std::u16string_view text);

// Nothing when the bytes are not valid UTF-8 (the core could not hold the name faithfully).
std::optional<std::u16string> to_utf16(std::string_view bytes);

// The text of a NUL-ended wide string from the seam; empty for a null pointer.
std::u16string_view wide_view(const char16_t* text);

}  // namespace posix
