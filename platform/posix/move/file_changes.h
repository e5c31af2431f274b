// Whether a file changed between two looks at it. A source that changed while it was copied
// keeps its place, since its copy may lack its last bytes; a copy found in the way that changed
// after it was compared is no longer the one compared.
#pragma once

#include <sys/stat.h>

namespace posix {

// True when `now` is another file than `before`, or its size, modification or status time
// differs.
bool changed_since(const struct stat& before, const struct stat& now);

}  // namespace posix
