#pragma once

#include <string>

#include "platform/win32_api.h"

// The flags every lookup passes: no alias, and no check that the folder exists on disk.
// The flags are or-ed as DWORDs: Windows headers declare them as an enumeration whose operator|
// is not constexpr everywhere.
inline constexpr DWORD known_folder_flags = static_cast<DWORD>(KF_FLAG_DEFAULT) |
                                            static_cast<DWORD>(KF_FLAG_NO_ALIAS) |
                                            static_cast<DWORD>(KF_FLAG_DONT_VERIFY);

// Fills `path` with the known folder followed by one separator and returns true; on failure
// empties `path`, writes one line naming `name` to the standard error stream and returns false.
bool resolve_known_folder(REFKNOWNFOLDERID id, DWORD flags, std::u16string& path,
                          const std::u16string& name);
