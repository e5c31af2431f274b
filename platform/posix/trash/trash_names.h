// The names items take in a trash's files/ folder: shortened to fit beside ".trashinfo", and
// numbered when taken.
#pragma once

#include <cstddef>
#include <string>

namespace posix {

// At most `limit` bytes of `name`, cut from the end of the part before the extension, never
// to nothing. Names are bytes: only a UTF-8 sequence that is there is kept whole.
std::string shortened_name(const std::string& name, std::size_t limit);

// "a.tar.gz" -> "a.2.tar.gz", "a" -> "a.2": the number goes before the first dot.
std::string numbered_name(const std::string& name, int n);

}  // namespace posix
