// Which file a status describes: its device and inode. The move's one test of "the same file",
// whatever name, link or view the file was reached by.
#pragma once

#include <sys/stat.h>

#include <utility>

namespace posix {

using file_identity = std::pair<dev_t, ino_t>;

inline file_identity identity_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

inline bool same_file(const struct stat& a, const struct stat& b) { return identity_of(a) == identity_of(b); }

}  // namespace posix
