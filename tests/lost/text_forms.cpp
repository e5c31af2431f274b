/*
 * Brings paths to one plain spelling by text alone, without asking the file system: posix_form
 * turns backslashes into slashes and leaves the rest to resolved_form.
 */
#include "tests/lost/text_forms.h"

#include <vector>

namespace lost {

std::string posix_form(const std::string& windows_form) {
    std::string p = windows_form;
    for (char& c : p)
        if (c == '\\') c = '/';
    return resolved_form(p);
}

std::string resolved_form(const std::string& path) {
    // Component by component: "" (a repeated separator) and "." drop out, ".." takes one back.
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            // With nothing left to take back, ".." is dropped, so "/../a" gives "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    // A relative path stays relative and may end up empty, as "a/.." does, while "/a/.." gives
    // "/".
    if (path.empty() || path[0] != '/') {
        std::string out;
        for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
        return out;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

}  // namespace lost
