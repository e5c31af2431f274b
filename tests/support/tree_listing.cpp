#include "tests/support/tree_listing.h"

#include <algorithm>

#include "tests/support/test_files.h"

namespace fs = std::filesystem;

std::vector<std::string> listing(const fs::path& top, const fs::path& left_out) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(top))) return out;
    for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = it->path().lexically_relative(top).string();
        if (!left_out.empty() && rel == left_out.string()) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink()) {
            rel += " -> " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            rel += "/";
        }
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::pair<std::string, std::string>> info_files(const fs::path& trash) {
    std::vector<std::pair<std::string, std::string>> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(trash / "info", ec)) {
        std::string name = e.path().filename().string();
        const std::string suffix = ".trashinfo";
        if (name.size() > suffix.size()) name.resize(name.size() - suffix.size());
        out.emplace_back(name, read_file(e.path()));
    }
    std::sort(out.begin(), out.end());
    return out;
}
