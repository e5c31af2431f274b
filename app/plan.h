#pragma once

#include <array>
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
//   guarded_move    moves `paths[0]` to `target` only when no file is at `target`;
//   guarded_database_move  the same for a database file, taking its journal, WAL and
//                   shared-memory files along first.
enum class step_kind { single_step, group, guarded_group, guarded_move, guarded_database_move };

// One row of the cleanup plan. Paths are relative to the base folder; unused entries are empty.
struct cleanup_step {
    int step;
    step_gate gate;
    step_base base;
    step_kind kind;
    step_operation operation;
    std::u16string_view guard;
    std::array<std::u16string_view, 6> paths;
    std::u16string_view target;
    std::u16string_view summary;
};

// The four phases, in the order they run.
extern const std::span<const cleanup_step> old_product_data_steps;
extern const std::span<const cleanup_step> sound_bank_steps;
extern const std::span<const cleanup_step> beta_leftover_steps;
extern const std::span<const cleanup_step> empty_folder_sweep_steps;

// Runs the rows of one phase in order, inserting each reported change's line into `lines`.
void run_phase(std::span<const cleanup_step> steps, const decision_flags& flags,
               const known_folders& folders, summary_set& lines);
