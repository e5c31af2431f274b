#include "tests/support/temp_folder.h"

#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t suffix_length = 12;
constexpr char hex_digits[] = "0123456789abcdef";

bool named_by_us(const std::string& name, std::string_view prefix) {
    if (name.size() != prefix.size() + suffix_length || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return name.find_first_not_of(hex_digits, prefix.size()) == std::string::npos;
}

}  // namespace

fs::path make_temp_folder(const fs::path& parent, std::string_view prefix) {
    std::random_device rd;
    std::uniform_int_distribution<int> digit(0, 15);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(prefix);
        for (std::size_t i = 0; i < suffix_length; ++i) name.push_back(hex_digits[digit(rd)]);
        const fs::path folder = parent / name;
        std::error_code ec;
        if (!fs::create_directory(folder, ec)) {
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
        if (it->is_directory(kind) && !it->is_symlink(kind))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, kind);
    }
    ec.clear();
    fs::remove_all(folder, ec);
    return !ec && !fs::exists(fs::symlink_status(folder, ec));
}
