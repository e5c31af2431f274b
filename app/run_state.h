#pragma once

#include <set>
#include <string>

// Ordered by code unit (char16_t is unsigned), duplicate-free.
using summary_set = std::set<std::u16string>;

// The four resolved known folders; each ends with a separator, or is empty when unresolved.
struct known_folders {
    std::u16string LocalAppData;
    std::u16string RoamingAppData;
    std::u16string Documents;
    std::u16string ProgramFilesX86;
};

struct decision_flags {
    bool keep_lark_data = false;
    bool keep_summit_data = false;
    bool move_sound_banks = false;
};
