/*
 * Converts both ways through char8_t strings, which std::filesystem defines as UTF-8, so the
 * narrow code page never takes part.
 */
#include "tests/support/path_text.h"

std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string s = path.generic_u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::filesystem::path path_of_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}
