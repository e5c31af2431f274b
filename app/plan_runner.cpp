#include <string>
#include <vector>

#include "app/plan.h"
#include "fileops/compound_ops.h"
#include "paths/existence.h"
#include "platform/win32_api.h"

namespace {

// The journal, write-ahead log and shared-memory files of a database, in the order they move
// ahead of it. A database moved without its hot journal or its log would be corrupt or miss
// committed data at its new place, and the leftovers would go to the Recycle Bin with the old
// folder.
constexpr const char16_t* database_companions[] = {u"-journal", u"-wal", u"-shm"};

bool gate_open(step_gate gate, const decision_flags& flags) {
    switch (gate) {
        case step_gate::always: return true;
        case step_gate::not_keep_lark_data: return !flags.keep_lark_data;
        case step_gate::not_keep_summit_data: return !flags.keep_summit_data;
        case step_gate::move_sound_banks: return flags.move_sound_banks;
        case step_gate::move_sound_banks_and_keep_neither:
            return flags.move_sound_banks && !flags.keep_lark_data && !flags.keep_summit_data;
    }
    return false;
}

const std::u16string& base_folder(step_base base, const known_folders& folders) {
    return base == step_base::Documents ? folders.Documents : folders.LocalAppData;
}

std::u16string below(const std::u16string& base, std::u16string_view relative) {
    std::u16string path = base;
    path += relative;
    return path;
}

bool run_operation(step_operation operation, const std::u16string& path,
                   const std::u16string& target) {
    switch (operation) {
        case step_operation::force_delete: return force_delete(path);
        case step_operation::force_delete_sidecars: return force_delete_sidecars(path);
        case step_operation::delete_dir_if_empty: return delete_dir_if_empty(path);
        case step_operation::move_contents_if_non_empty:
            return move_contents_if_non_empty(path, target);
        case step_operation::move_unless_target_exists:
            return move_unless_target_exists(path, target, false);
    }
    return false;
}

// Every member runs, whatever the others returned; true when any reported a change.
bool run_members(const cleanup_step& step, const std::u16string& base) {
    bool any_changed = false;
    for (const std::u16string_view member : step.paths) {
        if (member.empty()) break;
        if (run_operation(step.operation, below(base, member), {})) any_changed = true;
    }
    return any_changed;
}

// Moves each companion at the target back beside the database, the last one first.
void bring_back(const std::vector<const char16_t*>& at_target, const std::u16string& source,
                const std::u16string& target) {
    for (auto suffix = at_target.rbegin(); suffix != at_target.rend(); ++suffix)
        move_unless_target_exists(target + *suffix, source + *suffix, false);
}

// The database and the companions beside it move as one unit, so that they end up together,
// either at the target or (for the old folder's removal) at the source. Anything at the
// database's target or at any companion's target stops the whole unit before anything moves,
// whether or not the source has that companion: the database would otherwise arrive beside
// someone else's journal or log, which would be rolled back or replayed into it, and a move
// onto a folder would put the item inside it, apart from the rest. The one exception is what
// an interrupted run of this unit left at the target, and the one companion it was moving when
// it ended, which may be at both places: those count as the unit's own.
// Anything else found at a target makes the whole shape someone else's, those companions
// included, and nothing moves: bringing them to the database would put a stranger's journal
// beside it. A database or companion whose query failed counts as there, so that a failing disk
// cannot split the unit.
// When a move fails, every companion of the unit at the target goes back, the last one first.
//
// What an interrupted run leaves: the unit moves its companions in the order above and the
// database last, and brings them back in the reverse order, so a run that ended between two of
// its moves left the database a file at its old place, none at the new one, and a leading run
// of its companions at the new place only. The first companion still beside the database may
// be at both places as well: a move across disks puts a whole copy at the new place before the
// old one goes. Its move settles the clash as any move does: a copy that is the same file
// completes it, anything else is asked about (the Windows shell and the Linux layer ask before
// they replace a file). Every other shape is someone else's.
bool move_database_with_companions(const std::u16string& source, const std::u16string& target) {
    std::vector<const char16_t*> at_target;   // the unit's own companions at the target
    std::vector<const char16_t*> companions;  // beside the source, to move
    const char16_t* in_flight = nullptr;      // the first of them, when also at the target
    const item_state database = query_item(source);
    if (database == item_state::file || database == item_state::unknown) {
        if (target_item_blocks_move(target)) return false;
        const bool may_be_unfinished = database == item_state::file && query_item(target) == item_state::missing;
        for (const char16_t* suffix : database_companions) {
            const item_state there = query_item(target + suffix);
            if (there == item_state::file && may_be_unfinished && companions.empty()) {
                const item_state beside = query_item(source + suffix);
                if (beside == item_state::missing) {
                    // A stranger's lone companion here looks the same and is taken too: should the
                    // unit not complete, it goes back beside the database and to the Recycle Bin
                    // with the old folder. Nothing tells the two apart; that risk is accepted.
                    at_target.push_back(suffix);
                    continue;
                }
                if (beside == item_state::file) {
                    in_flight = suffix;
                    companions.push_back(suffix);
                    continue;
                }
            }
            // What the first look found there stops the unit, even when the second look fails.
            if (there != item_state::missing &&
                (target_item_blocks_move(target + suffix) || there != item_state::unknown))
                return false;
            if (file_may_exist(source + suffix)) companions.push_back(suffix);
        }
    }
    // A unit that is there and free to move gets its folder before its first move.
    if (database == item_state::file || database == item_state::folder) make_folder_for(target);
    const std::size_t whole = at_target.size() + companions.size();
    for (const char16_t* suffix : companions) {
        if (!move_unless_target_exists(source + suffix, target + suffix, suffix == in_flight)) {
            // A copy at both places that the move did not settle (it differs, or the user kept
            // it) was someone else's, and so is the shape: what was at the target stays there.
            if (suffix == in_flight) return false;
            break;
        }
        at_target.push_back(suffix);
    }
    const bool database_moved = at_target.size() == whole && move_unless_target_exists(source, target, false);
    if (!database_moved) bring_back(at_target, source, target);
    return database_moved;
}

// A guarded move runs only while no file is at its target; a skipped move writes no line. A
// source that is there gets the target's folder made first; a missing one gets nothing made.
bool run_guarded_move(const cleanup_step& step, const std::u16string& base) {
    if (file_exists(below(base, step.target))) return false;
    const std::u16string source = below(base, step.paths[0]);
    const std::u16string target = below(base, step.target);
    if (step.kind == step_kind::guarded_database_move)
        return move_database_with_companions(source, target);
    const item_state there = query_item(source);
    if (there == item_state::file || there == item_state::folder) make_folder_for(target);
    return run_operation(step.operation, source, target);
}

bool run_step(const cleanup_step& step, const std::u16string& base) {
    switch (step.kind) {
        case step_kind::single_step:
            return run_operation(step.operation, below(base, step.paths[0]),
                                 step.target.empty() ? std::u16string() : below(base, step.target));
        case step_kind::group: return run_members(step, base);
        case step_kind::guarded_group:
            return directory_exists(below(base, step.guard)) && run_members(step, base);
        case step_kind::guarded_move:
        case step_kind::guarded_database_move: return run_guarded_move(step, base);
    }
    return false;
}

}  // namespace

bool run_phase(std::span<const cleanup_step> steps, const decision_flags& flags,
               const known_folders& folders, summary_set& lines) {
    for (const cleanup_step& step : steps) {
        if (os().stop_requested()) return false;
        if (!gate_open(step.gate, flags)) continue;
        // An unresolved base folder leaves the step out entirely: no query, no line, no
        // action. Its paths would otherwise be relative to whatever the current folder is.
        const std::u16string& base = base_folder(step.base, folders);
        if (base.empty()) continue;
        if (run_step(step, base)) lines.insert(std::u16string(step.summary));
    }
    return !os().stop_requested();
}
