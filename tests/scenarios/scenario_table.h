// The plan scenarios: each case is a small profile below Documents, LocalAppData and
// ProgramFilesX86, the answers a user gives, and everything the user would see afterwards. Pure
// data, the same on every build; the runner beside it brings a case to life on a real disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scenario {

// Paths are relative to the user's folder, "/"-separated, in UTF-8: "Documents/Tivalde/Lark/".
// A trailing "/" makes a folder; anything else is a file whose bytes are its own path. In the
// final tree, a file that came from elsewhere reads "new/path < old/path".
using tree = std::vector<std::string_view>;

enum class box_kind {
    welcome,
    lark_warning,
    lark_question,
    summit_warning,
    summit_question,
    sound_bank_question,
    summary,
};

struct box_text {
    std::u16string_view text;
    unsigned type;
};
// The text and type of a box; the summary box's text is built from the expected summary lines
// (expected::summary_text).
box_text text_of(box_kind kind);

struct run_expect {
    std::vector<int> answers;  // IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7, in the order boxes appear
    // Diagnostic lines, exact bytes; "{Documents}", "{LocalAppData}", "{ProgramFilesX86}" stand
    // for the folder string as the line shows it, separator included.
    std::vector<std::string_view> out_lines = {};
    std::vector<std::string_view> err_lines = {};
    std::vector<box_kind> boxes = {};
    std::vector<std::u16string_view> summary = {};  // in the order the box lists them
    int exit_code = 0;
};

struct scenario_case {
    const char* name;
    std::string_view user_folder = "ana";    // the folder holding Documents, LocalAppData, ...
    std::string_view user_folder_shown = {};  // how the lines show its name (bytes), when it matters
    std::vector<std::string_view> unresolved = {};  // known folders whose lookup fails ("FOLDERID_Documents")
    std::string_view current_folder = {};  // the process's current folder, relative; empty: untouched
    tree initial = {};
    std::vector<run_expect> runs = {};  // a second run starts from what the first left
    tree final_tree = {};
    tree trash = {};  // the original paths of what went to the trash, in any order
    // Set where Wine 8's shell is known to act otherwise than Windows; a run under Wine skips
    // the case and prints this reason. Every other case runs everywhere.
    const char* differs_under_wine = nullptr;
    // These SHFileOperationW calls of each run (1-based) fail as on a full disk, without
    // reaching the shell.
    std::vector<int> full_disk_at_shell_calls = {};
};

const std::vector<scenario_case>& scenario_cases();

}  // namespace scenario
