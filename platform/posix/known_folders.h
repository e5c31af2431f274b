#pragma once

#include "platform/win32_api.h"

namespace posix {

// SHGetKnownFolderPath from the environment, read anew at each call (the folder table is in the
// design notes). The buffer comes from malloc and goes back through `free_known_folder_buffer`.
HRESULT WINAPI known_folder_path(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);
void WINAPI free_known_folder_buffer(LPVOID block);

}  // namespace posix
