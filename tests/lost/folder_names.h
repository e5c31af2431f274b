// The names a folder holds, as readdir gives them (without "." and ".."): empty when it cannot
// be read.
#pragma once

#include <set>
#include <string>

namespace lost {

std::set<std::string> names_in(const std::string& folder);

}  // namespace lost
