#include "platform/posix/xdg_folders.h"

#include <cstdlib>

#include "platform/posix/windows_paths.h"

namespace posix {

std::optional<std::string> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return std::nullopt;
    std::string s = v;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::optional<std::string> xdg_folder(const char* name, const char* below_home) {
    if (std::optional<std::string> v = absolute_env(name)) return v;
    if (const std::optional<std::string> home = absolute_env("HOME")) return join(*home, below_home);
    return std::nullopt;
}

}  // namespace posix
