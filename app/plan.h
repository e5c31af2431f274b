#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "app/run_state.h"

// Which decision a step depends on.
enum class step_gate {
    always,
    not_keep_lark_data,
    not_keep_summit_data,
    move_sound_banks,
    move_sound_banks_and_keep_neither,  // move_sound_banks and not keep_lark_data and not keep_summit_data
};

enum class step_base { Documents, LocalAppData };

enum class step_operation {
    force_delete,
    force_delete_sidecars,
    delete_dir_if_empty,
    move_contents_if_non_empty,
    move_unless_target_exists,
};

// How a row runs its operation:
//   single_step     the operation on `paths[0]` (with `target` for a move), line on its result;
//   group           the operation on every path in order, line once when any returned true;
//   guarded_group   a group that runs only when `guard` is an existing folder;
//   guarded_move    moves `paths[0]` to `target` (move_unless_target_exists) only when no file
//                   is at `target`;
//   guarded_database_move  the same for a database file, which moves as one unit with its
//                   journal, WAL and shared-memory files.
enum class step_kind { single_step, group, guarded_group, guarded_move, guarded_database_move };

// One row of the cleanup plan. Paths are relative to the base folder; unused entries are empty.
struct cleanup_step {
    int step;  // the row's number within its phase, from 1
    step_gate gate;
    step_base base;
    step_kind kind;
    step_operation operation;
    std::u16string_view guard;
    std::array<std::u16string_view, 6> paths;
    std::u16string_view target;
    std::u16string_view summary;
};

constexpr bool is_move(step_operation operation) {
    return operation == step_operation::move_contents_if_non_empty ||
           operation == step_operation::move_unless_target_exists;
}

// A row says one thing: its kind and operation fit together and it fills exactly the fields
// they use. Every phase's table is checked with this when it is compiled.
constexpr bool row_is_consistent(const cleanup_step& row) {
    std::size_t members = 0;
    while (members < row.paths.size() && !row.paths[members].empty()) ++members;
    for (std::size_t i = members; i < row.paths.size(); ++i)
        if (!row.paths[i].empty()) return false;  // a gap between members
    if (members == 0 || row.summary.empty()) return false;
    if (row.guard.empty() == (row.kind == step_kind::guarded_group)) return false;
    if (row.target.empty() == is_move(row.operation)) return false;
    switch (row.kind) {
        case step_kind::single_step: return members == 1;
        case step_kind::group:
        case step_kind::guarded_group: return !is_move(row.operation);
        case step_kind::guarded_move:
        case step_kind::guarded_database_move:
            return members == 1 && row.operation == step_operation::move_unless_target_exists;
    }
    return false;
}

// The rows of one phase, numbered 1, 2, 3 ... in the order they run, each consistent.
constexpr bool phase_is_consistent(std::span<const cleanup_step> rows) {
    int number = 0;
    for (const cleanup_step& row : rows)
        if (row.step != ++number || !row_is_consistent(row)) return false;
    return true;
}

// The four phases, in the order they run.
extern const std::span<const cleanup_step> old_product_data_steps;
extern const std::span<const cleanup_step> sound_bank_steps;
extern const std::span<const cleanup_step> beta_leftover_steps;
extern const std::span<const cleanup_step> empty_folder_sweep_steps;

// Runs the rows of one phase in order, inserting each reported change's line into `lines`.
// Between two rows it asks whether the run is to stop; false when it stopped (or was asked to
// while the last row ran), true when the phase ran to its end.
bool run_phase(std::span<const cleanup_step> steps, const decision_flags& flags,
               const known_folders& folders, summary_set& lines);
