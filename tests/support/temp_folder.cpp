/*
 * Makes a randomly named folder for a test and later deletes it. Both functions share one naming
 * rule, the prefix plus six characters from a fixed set: make_temp_folder draws such a name, and
 * remove_temp_folder refuses anything that does not match it or does not sit directly in the
 * parent.
 */
#include "tests/support/temp_folder.h"

#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// Six characters, as mkdtemp makes them: a sandbox's paths keep their lengths, which decide
// where a path passes the 260 code units of a Windows path.
constexpr std::size_t suffix_length = 6;
constexpr char suffix_characters[] = "0123456789abcdefghijklmnopqrstuvwxyz";

bool named_by_us(const std::string& name, std::string_view prefix) {
    if (name.size() != prefix.size() + suffix_length || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    // The search starts behind the prefix, so the prefix itself may hold characters outside the
    // set, such as a dash.
    return name.find_first_not_of(suffix_characters, prefix.size()) == std::string::npos;
}

}  // namespace

fs::path make_temp_folder(const fs::path& parent, std::string_view prefix) {
    std::random_device rd;
    // The array is 37 bytes with its terminating zero, and both bounds are inclusive, so the last
    // index is 37 - 2 = 35, the "z".
    std::uniform_int_distribution<std::size_t> pick(0, sizeof suffix_characters - 2);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name(prefix);
        for (std::size_t i = 0; i < suffix_length; ++i) name.push_back(suffix_characters[pick(rd)]);
        const fs::path folder = parent / name;
        std::error_code ec;
        if (!fs::create_directory(folder, ec)) {
            // A name already taken by a folder gives false without an error, one taken by a file
            // may give file_exists. Both draw a new name; other errors would only repeat, so they
            // end the search.
            if (ec && ec != std::errc::file_exists) return {};
            continue;
        }
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
        return folder;
    }
    return {};
}

bool remove_temp_folder(const fs::path& folder, const fs::path& parent, std::string_view prefix) {
    if (parent.empty() || folder != parent / folder.filename() || !named_by_us(folder.filename().string(), prefix))
        return false;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code kind;
        // Rights are given back before the next increment opens the folder; otherwise the walk
        // would skip it. Links are left out because permissions() follows them and would change a
        // target outside the sandbox.
        if (it->is_directory(kind) && !it->is_symlink(kind))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, kind);
    }
    ec.clear();
    fs::remove_all(folder, ec);
    return !ec && !fs::exists(fs::symlink_status(folder, ec));
}
