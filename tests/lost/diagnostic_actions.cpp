/*
 * Turns a run's standard output into actions, in the order the lines were written. Each line is
 * matched against a table of prefixes, and the paths behind the prefix go through real_path, which
 * swaps the base folder as shown for the real one. A line that matches no prefix, or lacks the
 * arrow its form needs, goes to the caller's list of unknown lines.
 */
#include "tests/lost/diagnostic_actions.h"

#include <sstream>

#include "tests/lost/text_forms.h"

namespace lost {
namespace {

struct line_form {
    const char* prefix;
    action_kind kind;
    bool two_paths;
};

// No prefix begins another, so the order of the rows does not matter.
const line_form forms[] = {
    {"Force delete dir: ", action_kind::recycle_folder, false},
    {"Force delete file: ", action_kind::recycle_file, false},
    {"Delete dir, because empty: ", action_kind::recycle_empty_folder, false},
    {"Move, because non-empty: ", action_kind::move_contents, true},
    {"  No move (exists): ", action_kind::no_move, false},
    {"Move: ", action_kind::move, true},
};

std::string real_path(const std::string& shown, const base_forms& bases) {
    for (const auto& [narrow, real] : bases) {
        // An empty form would match every path, so it is skipped.
        if (!narrow.empty() && shown.compare(0, narrow.size(), narrow) == 0)
            return posix_form(real + shown.substr(narrow.size()));
    }
    // A folder the program was given through "x/.." shows that way in its lines: compare the
    // forms the kernel resolves, at a whole component.
    const std::string resolved = posix_form(shown);
    for (const auto& [narrow, real] : bases) {
        if (narrow.empty()) continue;
        std::string base = posix_form(narrow);
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        // Without the boundary test a base "/h/Docs" would also claim a resolved "/h/Docs2/x".
        // Trailing slashes were cut above so that the test falls on the separator.
        if (resolved.compare(0, base.size(), base) == 0 &&
            (resolved.size() == base.size() || resolved[base.size()] == '/'))
            return posix_form(real + resolved.substr(base.size()));
    }
    return resolved;
}

}  // namespace

std::vector<action> parse_actions(const std::string& stdout_bytes, const base_forms& bases,
                                  std::vector<std::string>& unknown) {
    std::vector<action> actions;
    std::istringstream lines(stdout_bytes);
    std::string line;
    // A blank line matches no prefix and so counts as unknown.
    while (std::getline(lines, line)) {
        bool known = false;
        for (const line_form& f : forms) {
            const std::string prefix = f.prefix;
            if (line.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string rest = line.substr(prefix.size());
            action a{f.kind, "", "", line};
            if (f.two_paths) {
                const std::size_t arrow = rest.find(" -> ");
                if (arrow == std::string::npos) break;
                a.source = real_path(rest.substr(0, arrow), bases);
                // 4 is the length of the arrow with its spaces: in "a -> b" it is found at 1 and
                // the target starts at 5.
                a.target = real_path(rest.substr(arrow + 4), bases);
            } else if (f.kind == action_kind::no_move) {
                a.target = real_path(rest, bases);
            } else {
                a.source = real_path(rest, bases);
            }
            actions.push_back(a);
            known = true;
            break;
        }
        if (!known) unknown.push_back(line);
    }
    return actions;
}

bool is_recycle(action_kind k) {
    return k == action_kind::recycle_folder || k == action_kind::recycle_file ||
           k == action_kind::recycle_empty_folder;
}

}  // namespace lost
