#include "tests/lost/trash_tools.h"

#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <span>
#include <sstream>

#include "tests/posix/run_command.h"

namespace lost {
namespace {

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) {
        if (c == '\'') q += "'\\''";
        else q.push_back(c);
    }
    return q + "'";
}

std::string uri_escaped(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// The tools read the trash where XDG_DATA_HOME says, and take a relative value as it is: give
// them the folder the layer used.
// The D-Bus session gets a runtime folder of its own, owned by whoever runs the tools.
std::string tool_env(const sandbox& sb) {
    return "env XDG_DATA_HOME=" + quoted(sb.local_app_data) + " XDG_RUNTIME_DIR=" +
           quoted(sb.root + "/tool-runtime") + " ";
}

std::string in_sandbox(const sandbox& sb) { return "cd " + quoted(sb.root) + " && "; }

bool place_free(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return false;
    for (std::string p = parent_of(path); p.size() > 1; p = parent_of(p))
        if (::lstat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    return true;
}

// trash-restore asks which entry to restore by its number in a list it prints first.
bool restore_with_trash_cli(const sandbox& sb, const std::string& original, std::string& log) {
    const std::string restore = tool_env(sb) + "trash-restore " + quoted(sb.root);
    const std::string listing = run_command(in_sandbox(sb) + restore + " </dev/null").output;
    const std::regex row(R"(^\s*(\d+) \S+ \S+ (.*)$)");
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, row) || m[2].str() != original) continue;
        log += run_command(in_sandbox(sb) + "echo " + m[1].str() + " | " + restore).output;
        return true;
    }
    log += "trash-restore did not list " + original + ":\n" + listing;
    return false;
}

// What each tool needs, and the Debian package that brings it (scripts/install-deps.sh installs
// them all): a missing one is named with its package, not left to show as a failed restore.
struct prerequisite {
    const char* what;
    const char* present;  // a shell test that succeeds when it is there
    const char* package;
};

std::string missing_for(restore_tool tool) {
    static const prerequisite trash_cli[] = {
        {"trash-list and trash-restore", "command -v trash-list && command -v trash-restore", "trash-cli"},
    };
    static const prerequisite gio[] = {
        {"gio", "command -v gio", "libglib2.0-bin"},
        // Without GIO's GVfs module every "gio trash" answers "Operation not supported".
        {"GIO's GVfs module", "ls /usr/lib/*/gio/modules/libgvfsdbus.so", "gvfs"},
        {"the GVfs trash daemon", "test -x /usr/libexec/gvfsd-trash", "gvfs-daemons"},
        {"dbus-run-session", "command -v dbus-run-session", "dbus-daemon"},
    };
    std::string text;
    for (const prerequisite& p : tool == restore_tool::trash_cli ? std::span<const prerequisite>(trash_cli)
                                                                  : std::span<const prerequisite>(gio)) {
        if (run_command(std::string("(") + p.present + ") >/dev/null").status != 0)
            text += std::string(text.empty() ? "missing: " : "; ") + p.what + " (Debian package " + p.package + ")";
    }
    return text;
}

}  // namespace

std::vector<std::string> restore_and_compare(const sandbox& sb, const world& before,
                                             const world& after, const conservation_result& kept,
                                             restore_tool tool, int max_entries, int& restored) {
    std::vector<std::string> problems;
    restored = 0;
    if (const std::string m = missing_for(tool); !m.empty()) return {m};
    // Parents first, so that restoring a folder never finds its old place taken by a child's
    // restored parent.
    std::vector<std::pair<std::string, std::string>> todo;  // original, name
    for (const std::string& name : kept.new_trash_entries) {
        const trash_entry& e = after.trash.at(name);
        // The tools list a trash on a tmpfs not at all (GVfs) or only as a mount they know.
        if (e.folder != sb.trash) continue;
        if (e.has_item && e.has_info && !e.original.empty()) todo.push_back({e.original, name});
    }
    std::sort(todo.begin(), todo.end(),
              [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
    std::vector<std::pair<std::string, std::string>> chosen;
    std::string gio_script;
    std::string log;
    for (const auto& [original, name] : todo) {
        if (static_cast<int>(chosen.size()) >= max_entries) break;
        if (!place_free(original)) continue;
        // gio 2.74 restores an old place with bytes above 0x7F to a path that spells them as
        // "\xd0..." (it does so for the items GLib itself trashed too): leave those to
        // trash-restore.
        if (tool == restore_tool::gio &&
            std::any_of(original.begin(), original.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }))
            continue;
        bool parent_pending = false;  // a parent of it is still in the trash and not chosen
        for (const auto& other : todo) {
            const std::string& other_name = other.second;
            if (other.first != original && is_at_or_below(original, other.first) &&
                std::none_of(chosen.begin(), chosen.end(), [&](const auto& c) { return c.second == other_name; }))
                parent_pending = true;
        }
        if (parent_pending) continue;
        chosen.push_back({original, name});
        if (tool == restore_tool::trash_cli) {
            if (!restore_with_trash_cli(sb, original, log)) problems.push_back("trash-restore: " + log);
        } else {
            gio_script += "gio trash --restore " + quoted("trash:///" + uri_escaped(after.trash.at(name).name)) + "; ";
        }
    }
    if (tool == restore_tool::gio && !gio_script.empty()) {
        log += run_command(in_sandbox(sb) + "mkdir -m 700 -p tool-runtime && " + tool_env(sb) +
                           "dbus-run-session -- sh -c " + quoted(gio_script))
                   .output;
    }
    restored = static_cast<int>(chosen.size());

    const tree now = snapshot(sb.root);
    const std::map<std::string, trash_entry> trash_now = observe(sb).trash;
    for (const auto& [original, name] : chosen) {
        if (trash_now.count(name))
            problems.push_back("still in the trash after the restore: " + name + " (" + original + ")");
        for (const auto& [p, where] : kept.placements) {
            if (where.kind != placement_kind::trashed || where.trash_name != name) continue;
            const auto it = now.find(p);
            if (it == now.end() || !same_item(it->second, before.items.at(p)))
                problems.push_back("not restored byte for byte: " + p);
        }
    }
    if (!problems.empty()) problems.insert(problems.begin(), "tool output: " + log);
    return problems;
}

}  // namespace lost
