#include "platform/posix/folders/xdg_folders.h"

#include <cstdlib>

#include "platform/posix/kernel/kernel_paths.h"

namespace posix {

std::optional<std::string> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return std::nullopt;
    return single_slashes(v);
}

std::optional<std::string> xdg_folder(const char* name, const char* below_home) {
    if (std::optional<std::string> v = absolute_env(name)) return v;
    if (const std::optional<std::string> home = absolute_env("HOME")) return join(*home, below_home);
    return std::nullopt;
}

}  // namespace posix
