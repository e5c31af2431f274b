#include "platform/posix/windows_paths.h"

#include "platform/posix/utf.h"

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

std::optional<std::string> clean_absolute(std::string_view path, std::string_view cwd) {
    std::string whole;
    if (path.empty() || path.front() != '/') {
        whole.assign(cwd);
        whole.push_back('/');
    }
    whole.append(path);
    std::string out;
    std::size_t i = 0;
    while (i < whole.size()) {
        while (i < whole.size() && whole[i] == '/') ++i;
        std::size_t end = whole.find('/', i);
        if (end == std::string::npos) end = whole.size();
        const std::string_view part(whole.data() + i, end - i);
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            return std::nullopt;
        } else {
            out.push_back('/');
            out.append(part);
        }
        i = end;
    }
    if (out.empty()) out = "/";
    return out;
}

std::string parent_of(std::string_view clean) {
    const std::size_t slash = clean.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return "/";
    return std::string(clean.substr(0, slash));
}

std::string name_of(std::string_view clean) {
    const std::size_t slash = clean.rfind('/');
    return std::string(slash == std::string_view::npos ? clean : clean.substr(slash + 1));
}

std::string join(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

bool is_within(std::string_view inner, std::string_view outer) {
    if (outer == "/") return true;
    if (inner.size() < outer.size() || inner.substr(0, outer.size()) != outer) return false;
    return inner.size() == outer.size() || inner[outer.size()] == '/';
}

}  // namespace posix
