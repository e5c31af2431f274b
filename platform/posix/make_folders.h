#pragma once

#include <sys/types.h>

#include <string>

namespace posix {

// mkdir -p: makes the missing folders of a clean absolute path with `mode`. True when the path
// is a folder afterwards (reached through links, as a path is).
bool make_folder_chain(const std::string& path, mode_t mode);

}  // namespace posix
