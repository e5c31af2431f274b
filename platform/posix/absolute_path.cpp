#include "platform/posix/absolute_path.h"

#include <cerrno>
#include <climits>
#include <optional>

#include "platform/posix/syscalls.h"
#include "platform/posix/windows_paths.h"

namespace posix {

int absolute_clean_path(std::string_view path, std::string& clean) {
    std::string cwd;
    if (path.empty() || path.front() != '/') {
        char buf[PATH_MAX];
        if (!sys_getcwd(buf, sizeof buf)) return errno;
        cwd = buf;
    }
    std::optional<std::string> cleaned = clean_absolute(path, cwd);
    if (!cleaned) return EINVAL;
    clean = std::move(*cleaned);
    return 0;
}

}  // namespace posix
