#include "platform/posix/folders/directory_empty.h"

#include <memory>

#include "platform/posix/move/dir_listing.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/kernel/windows_paths.h"

namespace posix {

BOOL WINAPI directory_is_empty(LPCWSTR path) {
    const std::optional<std::string> native = native_path(path);
    if (!native || native->empty()) return 0;
    fd_guard fd(sys_open(native->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd < 0) return 0;
    auto listing = std::make_unique<dir_listing>();
    open_listing(*listing, fd.fd);
    dir_entry entry{};
    if (next_entry(*listing, entry)) return 0;
    return listing->error == 0 ? 1 : 0;
}

}  // namespace posix
