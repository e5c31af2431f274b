// A test's own folder below a parent (the system's temporary folder, or a disk of the test's
// own), made under a fixed prefix, and removed only when it is plainly one of those.
#pragma once

#include <filesystem>
#include <string_view>

// A fresh folder `parent`/`prefix` + six letters and digits, which only its owner may enter; empty
// when none could be made.
std::filesystem::path make_temp_folder(const std::filesystem::path& parent, std::string_view prefix);

// Removes `folder` with everything in it (taking back the permissions tests took from folders
// inside), but only when it lies right below `parent` and is named as make_temp_folder names
// one with `prefix`. False when it refused, or when something is left.
bool remove_temp_folder(const std::filesystem::path& folder, const std::filesystem::path& parent,
                        std::string_view prefix);
