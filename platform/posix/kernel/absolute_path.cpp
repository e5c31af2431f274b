#include "platform/posix/kernel/absolute_path.h"

#include <cerrno>
#include <climits>
#include <optional>
#include <vector>

#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/kernel/kernel_paths.h"

namespace posix {

namespace {

int resolve(std::string_view path, bool last_may_be_dot, std::string& clean) {
    std::string whole;
    if (path.empty() || path.front() != '/') {
        char buf[PATH_MAX];
        if (!sys_getcwd(buf, sizeof buf)) return errno;
        whole = buf;
        whole.push_back('/');
    }
    whole.append(path);
    const std::vector<std::string_view> parts = path_components(whole);
    if (!last_may_be_dot && !parts.empty() && (parts.back() == "." || parts.back() == "..")) return EINVAL;

    std::size_t after_last_dotdot = 0;
    for (std::size_t k = 0; k < parts.size(); ++k)
        if (parts[k] == "..") after_last_dotdot = k + 1;
    std::string base = "/";
    if (after_last_dotdot > 0) {
        // Never folded by text: only the kernel knows where ".." leads after a link.
        std::string upto;
        for (std::size_t k = 0; k < after_last_dotdot; ++k) {
            upto.push_back('/');
            upto.append(parts[k]);
        }
        char buf[PATH_MAX];
        if (!sys_realpath(upto.c_str(), buf)) return errno;
        base = buf;
    }
    std::string rest;
    for (std::size_t k = after_last_dotdot; k < parts.size(); ++k) {
        rest.append(parts[k]);
        rest.push_back('/');
    }
    std::optional<std::string> cleaned = folded_path(rest, base);
    if (!cleaned) return EINVAL;
    clean = std::move(*cleaned);
    return 0;
}

}  // namespace

int absolute_clean_path(std::string_view path, std::string& clean) { return resolve(path, false, clean); }

int absolute_folder_path(std::string_view path, std::string& clean) { return resolve(path, true, clean); }

}  // namespace posix
