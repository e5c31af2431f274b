/*
 * Reads one folder level into a sorted set, so the order readdir gives does not matter.
 */
#include "tests/lost/folder_names.h"

#include <dirent.h>

namespace lost {

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // The caller cannot tell a missing folder from an empty one.
    if (!dir) return names;
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace lost
