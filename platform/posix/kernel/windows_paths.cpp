#include "platform/posix/kernel/windows_paths.h"

#include "platform/posix/kernel/utf.h"

namespace posix {
namespace {

// The extended-length forms of long paths: "\\?\UNC\server\rest" is the share path
// "\\server\rest", and "\\?\" before anything else only marks the path as long.
std::u16string_view without_long_path_prefix(std::u16string_view path, bool& share) {
    constexpr std::u16string_view share_prefix = u"\\\\?\\UNC\\";
    constexpr std::u16string_view long_prefix = u"\\\\?\\";
    share = path.substr(0, share_prefix.size()) == share_prefix;
    if (share) return path.substr(share_prefix.size());
    if (path.substr(0, long_prefix.size()) == long_prefix) return path.substr(long_prefix.size());
    return path;
}

}  // namespace

std::optional<std::string> native_path(std::u16string_view windows_path) {
    bool share = false;
    const std::u16string_view path = without_long_path_prefix(windows_path, share);
    std::optional<std::string> bytes = to_utf8(path);
    if (!bytes) return std::nullopt;
    if (share) bytes->insert(0, "//");
    for (char& c : *bytes)
        if (c == '\\') c = '/';
    return bytes;
}

std::optional<std::string> native_path(const char16_t* windows_path) {
    if (!windows_path) return std::nullopt;
    return native_path(std::u16string_view(windows_path));
}

}  // namespace posix
