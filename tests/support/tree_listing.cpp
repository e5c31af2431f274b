/*
 * Turns folders into sorted lists of strings that a test can compare directly. Sorting is needed
 * because directory iterators promise no order. Both functions hand errors from opening the folder
 * to an error code, so a missing folder gives an empty list instead of an exception.
 */
#include "tests/support/tree_listing.h"

#include <algorithm>

#include "tests/support/path_text.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

std::vector<std::string> listing(const fs::path& top, const fs::path& left_out) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(top))) return out;
    for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = utf8_text(it->path().lexically_relative(top));
        if (!left_out.empty() && rel == utf8_text(left_out)) {
            // Without this the iterator would still enter the folder on its next step and list
            // what lies below it.
            it.disable_recursion_pending();
            continue;
        }
        // Links are tested first because is_directory() follows them: a link to a folder would
        // otherwise be listed with a "/" and lose its target.
        if (it->is_symlink()) {
            // As written: the generic form would fold a "//" in the target.
            const std::u8string target = fs::read_symlink(it->path()).u8string();
            rel += " -> " + std::string(target.begin(), target.end());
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
        std::string name = utf8_text(e.path().filename());
        const std::string suffix = ".trashinfo";
        // Cuts the ten characters of the suffix by length alone: "a.txt.trashinfo" has 15
        // characters and becomes "a.txt".
        if (name.size() > suffix.size()) name.resize(name.size() - suffix.size());
        out.emplace_back(name, read_file(e.path()));
    }
    std::sort(out.begin(), out.end());
    return out;
}
