// The count a move's progress shows, in the terminal line and in the progress window alike.
#pragma once

#include <string>

namespace posix {

// "1,234"
std::string grouped(long n);

// "1,234 of 20,000 files"
std::string files_count(long done, long total);

}  // namespace posix
