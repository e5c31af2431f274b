#pragma once

#include <sys/types.h>

#include <string>

#include "platform/win32_api.h"

namespace posix {

// fsync of a folder by its path, so that the names made in it are on disk. 0 or the errno.
int sync_folder(const std::string& path);

// mkdir of one folder whose name is on disk before anything goes in it: its parent is fsynced
// after the mkdir. 0 when it made the folder, EEXIST when something stood there, else the errno.
int make_folder_durably(const std::string& path, mode_t mode);

// mkdir -p: makes the missing folders of a clean absolute path with `mode`, each durable before
// the next goes in it. 0 when the path is a folder afterwards (reached through links, as a path
// is), else the errno.
int make_folder_chain(const std::string& path, mode_t mode);

// SHCreateDirectoryExW: makes the folder of an absolute seam path with its missing parents
// (subject to the umask, as mkdir -p). ERROR_SUCCESS when it made the folder; ERROR_ALREADY_EXISTS
// when a folder is there and ERROR_FILE_EXISTS when anything else is; ERROR_BAD_PATHNAME for a
// relative path; the failure's own code otherwise. A ".." is taken as the shell's move takes it.
int WINAPI make_folder_with_parents(HWND owner, LPCWSTR path, const SECURITY_ATTRIBUTES* security);

}  // namespace posix
