#pragma once

#include "platform/win32_api.h"

namespace posix {

// SHGetKnownFolderPath from the environment, read anew at each call: Documents is
// XDG_DOCUMENTS_DIR of ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs, else $HOME/Documents;
// LocalAppData ${XDG_DATA_HOME:-$HOME/.local/share}; RoamingAppData ${XDG_CONFIG_HOME:-$HOME/.config};
// ProgramFilesX86 /opt. Repeated slashes fold; a folder holding a backslash, or one that needs
// a HOME that is missing or relative, fails with E_FAIL. The buffer comes from malloc and goes
// back through `free_known_folder_buffer`.
HRESULT WINAPI known_folder_path(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);
void WINAPI free_known_folder_buffer(LPVOID block);

}  // namespace posix
