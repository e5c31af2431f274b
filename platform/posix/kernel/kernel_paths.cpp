#include "platform/posix/kernel/kernel_paths.h"

namespace posix {

std::vector<std::string_view> path_components(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t end = path.find('/', i);
        if (end == std::string_view::npos) end = path.size();
        if (end > i) out.push_back(path.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

std::string_view last_component(std::string_view path) {
    const std::size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos) return {};
    const std::size_t slash = path.rfind('/', end);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    return path.substr(start, end + 1 - start);
}

std::string single_slashes(std::string_view path) {
    std::string out;
    for (const char c : path)
        if (c != '/' || out.empty() || out.back() != '/') out.push_back(c);
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::optional<std::string> folded_path(std::string_view path, std::string_view cwd) {
    std::string whole;
    if (path.empty() || path.front() != '/') {
        whole.assign(cwd);
        whole.push_back('/');
    }
    whole.append(path);
    std::string out;
    for (const std::string_view part : path_components(whole)) {
        if (part == ".") continue;
        if (part == "..") return std::nullopt;
        out.push_back('/');
        out.append(part);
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
