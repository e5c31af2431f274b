#include "platform/posix/trash/trash_names.h"

#include <string_view>

namespace posix {
namespace {

// Where a cut of `s` before byte `at` would split a well-formed UTF-8 sequence, the start of
// that sequence (unless that leaves nothing); else `at`. Other bytes are cut where they stand.
std::size_t cut_keeping_utf8(std::string_view s, std::size_t at) {
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        const auto c = static_cast<unsigned char>(s[at - back]);
        if ((c & 0xC0) == 0x80) continue;
        const std::size_t length = c >= 0xF5 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
        if (length <= back || at - back == 0) return at;
        for (std::size_t k = at; k < at - back + length; ++k)
            if (k >= s.size() || (static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return at;
        return at - back;
    }
    return at;
}

}  // namespace

std::string shortened_name(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) return name;
    const std::size_t dot = name.find('.', 1);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    std::string_view stem = std::string_view(name).substr(0, dot);
    if (ext.size() + 1 > limit) {
        ext.clear();
        stem = name;
    }
    return std::string(stem.substr(0, cut_keeping_utf8(stem, limit - ext.size()))) + ext;
}

std::string numbered_name(const std::string& name, int n) {
    const std::size_t dot = name.find('.', 1);
    const std::string tag = "." + std::to_string(n);
    if (dot == std::string::npos) return name + tag;
    return name.substr(0, dot) + tag + name.substr(dot);
}

}  // namespace posix
