// The XDG base-folder rule, which both the known folders and the home trash follow.
#pragma once

#include <optional>
#include <string>

namespace posix {

// An environment value that may stand for a folder: set and absolute, its slashes single and
// none at the end. A relative value is ignored, as the XDG rules ask.
std::optional<std::string> absolute_env(const char* name);

// ${NAME:-$HOME/below_home}; nothing when neither is absolute.
std::optional<std::string> xdg_folder(const char* name, const char* below_home);

}  // namespace posix
