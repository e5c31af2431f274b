// Where a scenario's trash lives and what went into it: the one part of the scenario runner that
// differs between the builds (the freedesktop trash here, the Recycle Bin on Windows).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Points the trash (and everything else a run could write to on its own) into `scratch`, a
// temporary folder of the scenario outside the user's folder.
void isolate_trash(const std::filesystem::path& scratch);

// The original paths of the items in that trash, in UTF-8 with "/" separators, relative to
// `user_folder`; an item whose path lies elsewhere keeps its absolute path, one without a
// matching trashed item is reported as "unpaired: <path>".
std::vector<std::string> trashed_items(const std::filesystem::path& scratch,
                                       const std::filesystem::path& user_folder);

// True where the shell under test is Wine's, whose known differences some cases avoid.
bool running_under_wine();
