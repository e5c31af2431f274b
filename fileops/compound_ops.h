#pragma once

#include <string>

// The vocabulary the decisions and the plan are written in. Each acting operation tests, writes
// its diagnostic line, then acts through the shell; each returns true when it changed something.

bool force_delete(const std::u16string& path);
bool force_delete_sidecars(const std::u16string& file_path);
bool is_empty_or_missing(const std::u16string& path);
bool delete_dir_if_empty(const std::u16string& path);
bool move_contents_if_non_empty(const std::u16string& source, const std::u16string& target);
bool move_unless_target_exists(const std::u16string& source, const std::u16string& target,
                               bool overwrite);

// Makes the folder that is to hold `target`, with its missing parents, when nothing is there;
// writes no line. Handed a one-file move into folders that do not exist, one shell makes them
// and another fails the move; made here first, every shell finds them. A folder that cannot be
// made is left to the move, which then fails as it would have.
void make_folder_for(const std::u16string& target);

// True when a file or a folder is at `target`, after writing the "  No move (exists): " line
// that a move without overwrite writes for a file there.
bool target_item_blocks_move(const std::u16string& target);
