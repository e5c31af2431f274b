// The actions a run announced on its standard output, one per diagnostic line, with their paths
// turned into this machine's paths.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lost {

enum class action_kind {
    recycle_folder,        // "Force delete dir: "
    recycle_file,          // "Force delete file: "
    recycle_empty_folder,  // "Delete dir, because empty: "
    move_contents,         // "Move, because non-empty: " source " -> " target
    move,                  // "Move: " source " -> " target
    no_move,               // "  No move (exists): " target
};

struct action {
    action_kind kind;
    std::string source;  // the recycled path, or the move's source
    std::string target;  // a move's target (for no_move, the existing target)
    std::string line;    // the line as written
};

// The narrow form of each base folder as the lines show it, with the folder it stands for: a
// base with characters that do not narrow (shown as "?") is mapped back this way.
using base_forms = std::vector<std::pair<std::string, std::string>>;

// Every stdout line as an action; a line of no known form is returned in `unknown`.
std::vector<action> parse_actions(const std::string& stdout_bytes, const base_forms& bases,
                                  std::vector<std::string>& unknown);

bool is_recycle(action_kind k);

}  // namespace lost
