#include "paths/path_forms.h"

#include "platform/win32_api.h"

namespace {
bool is_separator(char16_t c) { return c == u'/' || c == u'\\'; }

constexpr char16_t extended_prefix[] = u"\\\\?\\";
constexpr char16_t extended_unc_prefix[] = u"\\\\?\\UNC\\";
}  // namespace

void normalize_separators(std::u16string& path) {
    for (char16_t& c : path)
        if (is_separator(c)) c = path_separator;
}

std::u16string to_long_path(const std::u16string& path) {
    if (path.size() < long_path_threshold) return path;
    if (path.size() >= 2 && path[1] == u':' && os().IsCharAlphaW(static_cast<WCHAR>(path[0])))
        return extended_prefix + path;
    if (path.size() > 2 && path[0] == u'\\' && path[1] == u'\\') {
        // An already extended path must not gain a second prefix.
        if (path.compare(0, 4, extended_prefix) == 0) return path;
        return extended_unc_prefix + path.substr(2);
    }
    return path;
}

std::u16string strip_extension(const std::u16string& path) {
    // The test comes before the decrement, so the unsigned index stops cleanly at zero, even for
    // an empty path.
    for (std::size_t i = path.size(); i-- > 0;) {
        const char16_t c = path[i];
        // Stopping here keeps dots in folder names: a.b\c comes back whole.
        if (c == u'/' || c == u'\\' || c == u':') break;
        if (c == u'.') return path.substr(0, i);
    }
    return path;
}

std::u16string parent_folder(const std::u16string& path) {
    for (std::size_t i = path.size(); i-- > 0;)
        if (is_separator(path[i])) return path.substr(0, i);
    return {};
}
