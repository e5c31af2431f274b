// A trash's info files: their text, and their reservation before the item moves.
#pragma once

#include <string>
#include <string_view>

namespace posix {

inline constexpr std::string_view info_suffix = ".trashinfo";

// "[Trash Info]", the path with every byte outside A-Za-z0-9._~/- percent-encoded, and the
// deletion date as local time in the one form every reader parses.
std::string info_file_text(std::string_view original_path);

// Reserves info/NAME.trashinfo with O_EXCL for a NAME free in files/ too (the item's name,
// shortened and numbered as needed), and writes `content` whole and durably. Returns 0 with
// `chosen` set, or an errno; a failed write leaves no info file.
int reserve_info_file(int info_fd, int files_fd, const std::string& item_name, const std::string& content,
                      std::string& chosen);

}  // namespace posix
