#pragma once

#include <sys/types.h>

#include <string>

#include "platform/win32_api.h"

namespace posix {

// mkdir -p: makes the missing folders of a clean absolute path with `mode`. True when the path
// is a folder afterwards (reached through links, as a path is).
bool make_folder_chain(const std::string& path, mode_t mode);

// SHCreateDirectoryExW: makes the folder of an absolute seam path with its missing parents
// (subject to the umask, as mkdir -p). ERROR_SUCCESS when it made the folder; ERROR_ALREADY_EXISTS
// when a folder is there and ERROR_FILE_EXISTS when anything else is; ERROR_BAD_PATHNAME for a
// relative path; the failure's own code otherwise. A ".." is taken as the shell's move takes it.
int WINAPI make_folder_with_parents(HWND owner, LPCWSTR path, const SECURITY_ATTRIBUTES* security);

}  // namespace posix
