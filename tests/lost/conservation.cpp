#include "tests/lost/conservation.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "tests/lost/database_unit.h"
#include "tests/lost/plan_paths.h"

namespace lost {
namespace {

const char* const sound_bank_sources[] = {
    "Tivalde/Lark/Sound Banks", "Tivalde/Lark Beta/Sound Banks", "Tivalde/Summit/Sound Banks",
    "Tivalde/Summit Beta/Sound Banks", "Tivalde/Common/Sound Banks",
};

const char* const single_moves[][2] = {
    {"Tivalde Beta/Summit/0.9/0.9.4/settings-1.json",
     "Tivalde/Summit Beta/Settings/0.9.4/settings-1.json"},
    {"Tivalde Beta/Summit/0.9/user-1.db-journal", "Tivalde/Summit Beta/Databases/0.9/user-1.db-journal"},
    {"Tivalde Beta/Summit/0.9/user-1.db-wal", "Tivalde/Summit Beta/Databases/0.9/user-1.db-wal"},
    {"Tivalde Beta/Summit/0.9/user-1.db-shm", "Tivalde/Summit Beta/Databases/0.9/user-1.db-shm"},
    {"Tivalde Beta/Summit/0.9/user-1.db", "Tivalde/Summit Beta/Databases/0.9/user-1.db"},
};

using identity = std::tuple<int, std::uint64_t, std::uint64_t, std::string>;

identity identity_of(const entry& e) {
    return {static_cast<int>(e.kind), e.size, e.hash, e.link_target};
}

std::string with_rel(const std::string& base, const std::string& rel) {
    return rel.empty() ? base : base + "/" + rel;
}

bool has_children(const tree& t, const std::string& folder) {
    const std::string prefix = folder + "/";
    const auto first = t.lower_bound(prefix);
    return first != t.end() && first->first.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::vector<move_rule> plan_moves(const plan_bases& bases) {
    std::vector<move_rule> moves;
    for (const char* source : sound_bank_sources)
        moves.push_back({true, bases.Documents + "/" + source, bases.Documents + "/Tivalde/Sound Banks"});
    for (const auto& m : single_moves)
        moves.push_back({false, bases.Documents + "/" + m[0], bases.Documents + "/" + m[1]});
    return moves;
}

world observe(const sandbox& sb) {
    world w{snapshot(sb.root), read_trash(sb.trash), {sb.trash}};
    for (const auto& [folder, topdir] : sb.other_trashes) {
        const std::map<std::string, trash_entry> more = read_trash(folder, topdir);
        w.trash.insert(more.begin(), more.end());
        w.trash_folders.push_back(folder);
        // The trash at the top of the sandbox's own disk lies outside its root.
        if (!is_at_or_below(folder, sb.root)) {
            const tree outside = snapshot(folder);
            w.items.insert(outside.begin(), outside.end());
        }
    }
    return w;
}

conservation_result check_conservation(const sandbox& sb, const world& before, const world& after,
                                       const std::vector<move_rule>& plan, bool clean, bool cleanup_may_fail) {
    conservation_result r;
    const plan_bases bases = sb.bases();
    std::vector<move_rule> moves = plan;
    for (move_rule& m : companions_taken_back(before.items, bases)) moves.push_back(std::move(m));
    auto in_trash = [&](const std::string& p) {
        for (const std::string& T : after.trash_folders)
            if (is_at_or_below(p, T)) return true;
        return false;
    };

    // The trash: pairs, info files, and what was there before.
    for (const auto& [name, e] : after.trash) {
        const auto old = before.trash.find(name);
        const bool is_new = old == before.trash.end();
        if (is_new) r.new_trash_entries.push_back(name);
        if (e.has_item && !e.has_info && (is_new || old->second.has_info))
            r.problems.push_back("in the trash without its info file: " + name);
        if (!is_new) {
            if (old->second.has_info && old->second.info_text != e.info_text)
                r.problems.push_back("an info file that was in the trash before changed: " + name);
            continue;
        }
        if (e.has_info && e.has_item) {
            const std::string fault = info_file_fault(e);
            if (!fault.empty()) r.problems.push_back("info file of " + name + ": " + fault);
        }
        // An info file whose item never arrived (a fault between reserving it and the rename,
        // with its removal failing too) restores nothing; it is tolerated, whatever it holds.
        if (e.has_info && !e.has_item) {
            r.info_without_item.push_back(name);
            if (clean) r.problems.push_back("an info file whose item never arrived: " + name);
        }
    }
    for (const auto& [name, e] : before.trash)
        if (!after.trash.count(name)) r.problems.push_back("a trash entry from before is gone: " + name);

    // Which items of before have a look-alike: those may match in more than one place.
    std::map<identity, int> copies;
    for (const auto& [p, e] : before.items)
        if (!in_trash(p) && e.kind != entry_kind::folder) ++copies[identity_of(e)];

    // Where each kind of content is now, to tell a lost item from one moved where no move of
    // the plan goes.
    std::map<identity, std::vector<std::string>> now_at;
    for (const auto& [q, a] : after.items)
        if (a.kind != entry_kind::folder) now_at[identity_of(a)].push_back(q);

    std::set<std::string> arrived;  // places that items of before now fill, other than their own
    const std::vector<std::string> changeable = changeable_paths(bases);
    const std::vector<std::string> removable = removable_when_empty(bases);
    for (const auto& [p, e] : before.items) {
        if (in_trash(p)) {
            const auto now = after.items.find(p);
            if (now == after.items.end() || !same_item(now->second, e))
                r.problems.push_back("something that was in the trash before changed: " + p);
            continue;
        }
        std::vector<placement> candidates;
        candidates.push_back({placement_kind::in_place, p, "", ""});
        for (const move_rule& m : moves) {
            if (!m.contents && is_at_or_below(p, m.source)) {
                const std::string rel = relative_to(p, m.source);
                candidates.push_back({placement_kind::moved, with_rel(m.target, rel), "", ""});
                candidates.push_back(
                    {placement_kind::moved, with_rel(m.target + "/" + name_of(m.source), rel), "", ""});
            }
            if (m.contents && parent_of(p) == m.source && e.kind != entry_kind::folder)
                candidates.push_back({placement_kind::moved, m.target + "/" + name_of(p), "", ""});
        }
        // In the trash, from its place or from where a move put it (a later clash answered
        // Yes sends a file that an earlier merge brought to the target to the trash).
        const std::size_t moves_end = candidates.size();
        for (std::size_t i = 0; i < moves_end; ++i) {
            const std::string from = candidates[i].at;
            for (const auto& [name, t] : after.trash) {
                if (!t.has_item || t.original.empty() || before.trash.count(name)) continue;
                if (!is_at_or_below(from, t.original)) continue;
                candidates.push_back({placement_kind::trashed, with_rel(name, relative_to(from, t.original)),
                                      name, t.original});
            }
        }
        std::vector<placement> found;
        std::set<std::string> seen;
        for (const placement& c : candidates) {
            if (!seen.insert(c.at).second) continue;
            // Folders are told apart only by their place: one that stood at a move's target
            // before is not this one arrived.
            if (e.kind == entry_kind::folder && c.kind == placement_kind::moved && before.items.count(c.at)) continue;
            const auto now = after.items.find(c.at);
            if (now != after.items.end() && same_item(now->second, e)) found.push_back(c);
        }
        if (found.empty()) {
            std::string elsewhere;
            if (e.kind != entry_kind::folder && copies[identity_of(e)] == 1)
                for (const std::string& q : now_at[identity_of(e)]) elsewhere += " " + q;
            if (elsewhere.empty())
                r.problems.push_back("lost: " + p + " (" + describe(e) + ")");
            else
                r.problems.push_back("moved where no move of the plan goes: " + p + " ->" + elsewhere);
            continue;
        }
        // When the clean-up could not run, the source of a copy across file systems may still be
        // whole beside its copy, and a later run may send either to the trash: from its place, or
        // from the move's target on a clash answered Yes.
        auto from_a_move = [&](const placement& f) {
            if (f.kind == placement_kind::moved) return true;
            if (f.kind != placement_kind::trashed) return false;
            for (const move_rule& m : moves)
                if (is_at_or_below(f.trashed_as, m.target)) return true;
            return false;
        };
        const bool copied_not_removed =
            cleanup_may_fail && found.size() > 1 && std::any_of(found.begin(), found.end(), from_a_move);
        if (copied_not_removed) ++r.duplicates;
        if (found.size() > 1 && !copied_not_removed && e.kind != entry_kind::folder && copies[identity_of(e)] == 1) {
            std::string places;
            for (const placement& f : found) places += " " + f.at;
            r.problems.push_back("in more than one place: " + p + " ->" + places);
        }
        // In place wins; otherwise the first place found. A look-alike in its place with other
        // permission bits is another item (an empty file merged in over it, say).
        if (found.size() > 1 && found.front().kind == placement_kind::in_place &&
            after.items.at(p).mode != e.mode)
            found.erase(found.begin());
        const placement& where = found.front();
        r.placements[p] = where;
        r.alternatives[p] = found;
        for (const placement& f : found) arrived.insert(f.at);
        if (where.kind == placement_kind::in_place) {
            if (after.items.at(p).mode != e.mode)
                r.problems.push_back("permissions changed: " + p);
            continue;
        }
        // Only the plan's own paths may change.
        bool allowed = false;
        for (const std::string& c : changeable) allowed = allowed || is_at_or_below(p, c);
        for (const std::string& c : removable) allowed = allowed || p == c;
        if (!allowed) r.problems.push_back("changed outside the plan's paths: " + p + " is now at " + where.at);
        for (const std::string& c : removable) {
            if (p != c || where.kind != placement_kind::trashed) continue;
            if (has_children(after.items, where.at))
                r.problems.push_back("a folder removed as empty was not empty: " + p);
        }
    }

    // Nothing new outside the trash but what arrived by a move and the folders a move made.
    for (const auto& [q, a] : after.items) {
        if (in_trash(q)) {
            bool bookkeeping = false;
            for (const std::string& T : after.trash_folders)
                bookkeeping = bookkeeping || q == T || q == T + "/files" || q == T + "/info" ||
                              is_at_or_below(q, T + "/info") || q == T + "/directorysizes";
            if (bookkeeping || before.items.count(q) || arrived.count(q)) continue;
            r.problems.push_back("in the trash, but not from before: " + q + " (" + describe(a) + ")");
            continue;
        }
        const auto old = before.items.find(q);
        if (old != before.items.end() && same_item(old->second, a)) continue;
        if (arrived.count(q)) continue;
        bool made_by_move = false;
        if (a.kind == entry_kind::folder && old == before.items.end()) {
            for (const move_rule& m : moves) {
                const std::string folder = m.contents ? m.target : parent_of(m.target);
                made_by_move = made_by_move || (is_at_or_below(folder, q) && is_at_or_below(q, bases.Documents) &&
                                                q != bases.Documents);
            }
        }
        if (made_by_move) continue;
        if (cleanup_may_fail && old == before.items.end() && name_of(q).rfind(".tivalde-partial-", 0) == 0) {
            bool in_target = false;
            for (const move_rule& m : moves)
                in_target = in_target || parent_of(q) == (m.contents ? m.target : parent_of(m.target));
            if (in_target) {
                ++r.partial_copies;
                continue;
            }
        }
        if (old == before.items.end())
            r.problems.push_back("appeared: " + q + " (" + describe(a) + ")");
        else
            r.problems.push_back("changed: " + q + " was " + describe(old->second) + ", is " + describe(a));
    }
    return r;
}

}  // namespace lost
