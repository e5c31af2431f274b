/*
 * Holds a finished run's own words against what the disk shows and returns a message for each
 * contradiction it finds. Standard output is parsed into actions and kept beside the conservation
 * result in one facts object, whose lookups answer both directions: from a line to the trash, and
 * from a changed item back to a line. The summary box is checked last, through rules that list the
 * evidences for each line. The conservation result must come from the same two worlds, because its
 * entry names are looked up in the later one without a test.
 */
#include "tests/lost/announcements.h"

#include <algorithm>
#include <set>

#include "tests/lost/diagnostic_actions.h"
#include "tests/lost/summary_rules.h"
#include "tests/lost/text_forms.h"

namespace lost {
namespace {

// How a folder's path shows in a line: one byte per UTF-16 unit, "?" above 0xFF.
std::string shown(const std::string& path) {
    std::string out;
    // U+00E9 becomes the single byte 0xE9; a character outside the basic plane takes two units and
    // so shows as two question marks.
    for (const char16_t unit : utf16(path))
        out.push_back(unit <= 0xFF ? static_cast<char>(static_cast<unsigned char>(unit)) : '?');
    return out;
}

bool has_children(const tree& t, const std::string& folder) {
    // The slash keeps siblings out: "a/b-c" sorts between "a/b" and "a/b/", so a search from
    // "a/b/" passes it, and the first key found there is a child or there is none.
    const std::string prefix = folder + "/";
    const auto first = t.lower_bound(prefix);
    return first != t.end() && first->first.compare(0, prefix.size(), prefix) == 0;
}

// Only the actions are owned here; the rest are references, so an object must not outlive the
// arguments of the check that builds it.
struct facts {
    const sandbox& sb;
    const world& before;
    const world& after;
    const conservation_result& kept;
    std::vector<action> actions;

    // New trash entries (with their item) whose info file names `path`.
    std::vector<std::string> trashed_as(const std::string& path) const {
        std::vector<std::string> names;
        for (const std::string& name : kept.new_trash_entries) {
            const trash_entry& e = after.trash.at(name);
            if (e.has_item && e.original == path) names.push_back(name);
        }
        return names;
    }

    bool announced(action_kind kind, const std::string& source, const std::string& target = "") const {
        return std::any_of(actions.begin(), actions.end(), [&](const action& a) {
            return a.kind == kind && a.source == source && (target.empty() || a.target == target);
        });
    }

    bool recycle_announced(const std::string& path) const {
        return announced(action_kind::recycle_folder, path) || announced(action_kind::recycle_file, path) ||
               announced(action_kind::recycle_empty_folder, path);
    }

    bool moved_to(const std::string& item, const std::string& target) const {
        const auto it = kept.placements.find(item);
        if (it == kept.placements.end() || it->second.kind != placement_kind::moved) return false;
        // A move may land on the target itself or inside it under its own name: "a/x" moved to "b"
        // may be at "b" or "b/x".
        return it->second.at == target || it->second.at == target + "/" + name_of(item);
    }

    // Each kind needs both halves, a line that announced the action and its trace on disk; a line
    // alone or a change alone is not enough.
    bool holds(const evidence& e) const {
        switch (e.kind) {
            case evidence_kind::recycle:
                return (announced(action_kind::recycle_folder, e.source) ||
                        announced(action_kind::recycle_file, e.source)) &&
                       !trashed_as(e.source).empty();
            case evidence_kind::recycle_if_empty:
                return announced(action_kind::recycle_empty_folder, e.source) &&
                       !trashed_as(e.source).empty();
            case evidence_kind::move_contents: {
                if (!announced(action_kind::move_contents, e.source, e.target)) return false;
                // A file merged in may have gone on to the trash from there, when a later
                // clash over its name was answered Yes.
                for (const auto& [p, places] : kept.alternatives) {
                    // Only direct children are merged, and one arrival is enough. Every possible
                    // place of a look-alike is tried, since the single chosen placement may be
                    // another one.
                    if (parent_of(p) != e.source) continue;
                    const std::string arrived = e.target + "/" + name_of(p);
                    for (const placement& where : places)
                        if ((where.kind == placement_kind::moved && where.at == arrived) ||
                            (where.kind == placement_kind::trashed && where.trashed_as == arrived))
                            return true;
                }
                return false;
            }
            case evidence_kind::move:
                return announced(action_kind::move, e.source, e.target) && moved_to(e.source, e.target);
        }
        return false;
    }
};

}  // namespace

std::vector<std::string> check_announcements(const sandbox& sb, const world& before,
                                             const world& after, const conservation_result& kept,
                                             const run_record& run, bool clean) {
    std::vector<std::string> problems;
    const plan_bases bases = sb.bases();
    const base_forms forms = {{shown(bases.Documents), bases.Documents},
                              {shown(bases.LocalAppData), bases.LocalAppData},
                              {shown(bases.ProgramFilesX86), bases.ProgramFilesX86}};
    std::vector<std::string> unknown;
    // parse_actions fills the unknown lines while this object is built, so the loop over them must
    // come after.
    facts f{sb, before, after, kept, parse_actions(run.out, forms, unknown)};
    for (const std::string& line : unknown) problems.push_back("a line of no known form: " + line);
    if (clean && !run.err.empty()) problems.push_back("error lines in a run without faults: " + run.err);

    bool summary_found = false;
    const std::vector<std::string> summary = summary_lines(run, summary_found);
    // Exit code 1 is taken as a cancelled run, which must have neither acted nor shown a summary.
    // A run that did not exit, such as a killed one, skips both exit code checks.
    if (run.exited && run.exit_code == 1) {
        if (!f.actions.empty()) problems.push_back("a cancelled run acted: " + f.actions.front().line);
        if (summary_found) problems.push_back("a cancelled run showed its summary");
    }
    if (run.exited && run.exit_code == 0 && !summary_found)
        problems.push_back("the run ended with 0 but its last box is no summary");

    // Every line's action shows on disk.
    for (const action& a : f.actions) {
        if (!is_recycle(a.kind)) continue;
        const std::vector<std::string> names = f.trashed_as(a.source);
        if (names.empty()) {
            // A recycle may fail where the run lacked the rights or met a fault; conservation
            // has checked that nothing went missing on the way.
            // The layer refuses a mount point, by design.
            const bool mount_point = std::find(sb.mounts.begin(), sb.mounts.end(), a.source) != sb.mounts.end();
            if (clean && !mount_point) problems.push_back("announced, but not in the trash: " + a.line);
            continue;
        }
        // Several new entries may name the same path; the last one in path order is the one
        // examined.
        const std::string& item = names.back();
        // An item absent from the snapshot is judged as a default entry; the reference keeps that
        // temporary alive for the rest of the pass.
        const entry& e = after.items.count(item) ? after.items.at(item) : entry{};
        if (a.kind == action_kind::recycle_file && e.kind == entry_kind::folder)
            problems.push_back("announced as a file, trashed a folder: " + a.line);
        if (a.kind != action_kind::recycle_file && e.kind != entry_kind::folder && e.kind != entry_kind::link)
            problems.push_back("announced as a folder, trashed " + describe(e) + ": " + a.line);
        if (a.kind == action_kind::recycle_empty_folder && has_children(after.items, item))
            problems.push_back("announced as empty, trashed with content: " + a.line);
    }

    // Every change on disk was announced. A look-alike counts as announced when any of the
    // places it could be is.
    auto trash_announced = [&](const std::string& O) {
        bool said = f.recycle_announced(O);
        // With "T" as a merge's target, a trashed "T/f" passes; with "T" as a single move's
        // target, "T" itself passes too.
        for (const action& a : f.actions) {  // a clash answered Yes trashes the target's file
            if (a.kind == action_kind::move_contents && parent_of(O) == a.target) said = true;
            if (a.kind == action_kind::move && (O == a.target || parent_of(O) == a.target)) said = true;
        }
        return said;
    };
    auto move_announced = [&](const std::string& p, const std::string& at) {
        for (const action& a : f.actions) {
            // A merge must put the item exactly at the target under its old name, while a single
            // move covers all at or below its source without comparing the destination, which
            // check_conservation already limited to the targets of the moves it was given.
            if (a.kind == action_kind::move_contents && parent_of(p) == a.source &&
                at == a.target + "/" + name_of(p))
                return true;
            if (a.kind == action_kind::move && is_at_or_below(p, a.source)) return true;
        }
        return false;
    };
    for (const auto& [p, places] : kept.alternatives) {
        bool said = false;
        for (const placement& where : places) {
            if (where.kind == placement_kind::in_place) said = true;
            // trashed_as is the path in the info file, so a file inside a recycled folder is
            // covered by the folder's line: "a/b/c" asks for "a/b".
            if (where.kind == placement_kind::trashed && trash_announced(where.trashed_as)) said = true;
            if (where.kind == placement_kind::moved && move_announced(p, where.at)) said = true;
        }
        if (said) continue;
        // The list is never empty, and an item that may be in place has already passed, so the
        // first place is either trashed or moved.
        const placement& where = places.front();
        if (where.kind == placement_kind::trashed)
            problems.push_back("trashed without a line: " + p + " (as " + where.trashed_as + ")");
        else
            problems.push_back("moved without a line: " + p + " -> " + where.at);
    }

    // Each summary line stands only when its action happened.
    const std::vector<summary_rule> rules = summary_rules(bases);
    // Strict order catches repeats too: two equal neighbours fail. Starting at 1 lets an empty or
    // one-line summary through.
    for (std::size_t i = 1; i < summary.size(); ++i)
        if (!(summary[i - 1] < summary[i]))
            problems.push_back("summary lines out of order or repeated: " + summary[i]);
    for (const std::string& line : summary) {
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [&](const summary_rule& r) { return r.line == line; });
        if (rule == rules.end()) {
            problems.push_back("a summary line the plan does not have: " + line);
            continue;
        }
        // One evidence that holds is enough; a rule with none at all would always be reported.
        if (std::none_of(rule->evidences.begin(), rule->evidences.end(),
                         [&](const evidence& e) { return f.holds(e); }))
            problems.push_back("a summary line without its action: " + line);
    }

    // And, without faults, whenever it happened. A Sound Banks folder emptied by its own move
    // is removed there without a line; a merge cut short by a clash answer reports no change.
    if (clean && summary_found) {
        const std::set<std::string> shown_lines(summary.begin(), summary.end());
        std::set<std::string> bank_sources;
        for (const move_rule& m : plan_moves(bases))
            if (m.contents) bank_sources.insert(m.source);
        for (const summary_rule& rule : rules) {
            if (shown_lines.count(rule.line)) continue;
            for (const evidence& e : rule.evidences) {
                if (e.kind == evidence_kind::move_contents) continue;
                if (e.kind == evidence_kind::recycle_if_empty && bank_sources.count(e.source)) continue;
                if (!f.holds(e)) continue;
                // Another line for the same action may be the one that stands.
                bool other = false;
                // The rule's own line cannot match, since it is known to be absent. Targets are
                // not compared, only kind and source.
                for (const summary_rule& r2 : rules)
                    for (const evidence& e2 : r2.evidences)
                        if (e2.kind == e.kind && e2.source == e.source && shown_lines.count(r2.line)) other = true;
                if (!other) problems.push_back("done, but no summary line \"" + rule.line + "\": " + e.source);
            }
        }
    }
    return problems;
}

}  // namespace lost
