// The cleanup plan, row by row, in the order the rows run.
#include "app/plan.h"

namespace {

using enum step_gate;
using enum step_base;
using enum step_kind;
using enum step_operation;

// Removal of old product data.
constexpr cleanup_step old_product_data[] = {
    {1, not_keep_lark_data, Documents, single_step, force_delete, {},
     {u"Tivalde\\Lark Beta\\Database"}, {}, u"Old Tivalde Lark database removed"},
    {2, not_keep_lark_data, LocalAppData, single_step, force_delete, {},
     {u"Kelvor\\Tivalde\\Lark"}, {}, u"Old Tivalde Lark application data removed"},
    {3, not_keep_lark_data, LocalAppData, single_step, force_delete, {},
     {u"Kelvor\\Tivalde\\Lark Beta"}, {}, u"Old Tivalde Lark Beta application data removed"},
    {4, not_keep_summit_data, Documents, single_step, force_delete, {},
     {u"Tivalde\\Summit Beta\\Database"}, {}, u"Old Tivalde Summit Beta database removed"},
    {5, not_keep_summit_data, LocalAppData, single_step, force_delete, {},
     {u"Kelvor\\Tivalde\\Summit"}, {}, u"Old Tivalde Summit application data removed"},
    {6, not_keep_summit_data, LocalAppData, single_step, force_delete, {},
     {u"Kelvor\\Tivalde\\Summit Beta"}, {}, u"Old Tivalde Summit Beta application data removed"},
    {7, always, LocalAppData, single_step, delete_dir_if_empty, {},
     {u"Kelvor\\Tivalde"}, {}, u"Empty folders removed"},
    {8, always, LocalAppData, single_step, delete_dir_if_empty, {},
     {u"Kelvor"}, {}, u"Empty folders removed"},
};

// Sound bank migration.
constexpr cleanup_step sound_banks[] = {
    {1, move_sound_banks, Documents, single_step, move_contents_if_non_empty, {},
     {u"Tivalde\\Lark\\Sound Banks"}, u"Tivalde\\Sound Banks", u"Tivalde Lark Sound Banks moved"},
    {2, move_sound_banks, Documents, single_step, move_contents_if_non_empty, {},
     {u"Tivalde\\Lark Beta\\Sound Banks"}, u"Tivalde\\Sound Banks",
     u"Tivalde Lark Beta Sound Banks moved"},
    {3, move_sound_banks, Documents, single_step, move_contents_if_non_empty, {},
     {u"Tivalde\\Summit\\Sound Banks"}, u"Tivalde\\Sound Banks",
     u"Tivalde Summit Sound Banks moved"},
    {4, move_sound_banks, Documents, single_step, move_contents_if_non_empty, {},
     {u"Tivalde\\Summit Beta\\Sound Banks"}, u"Tivalde\\Sound Banks",
     u"Tivalde Summit Beta Sound Banks moved"},
    {5, move_sound_banks_and_keep_neither, Documents, single_step, move_contents_if_non_empty, {},
     {u"Tivalde\\Common\\Sound Banks"}, u"Tivalde\\Sound Banks", u"Old Common Sound Banks moved"},
    {6, always, Documents, group, delete_dir_if_empty, {},
     {u"Tivalde\\Lark\\Sound Banks", u"Tivalde\\Lark Beta\\Sound Banks",
      u"Tivalde\\Summit\\Sound Banks", u"Tivalde\\Summit Beta\\Sound Banks",
      u"Tivalde\\Common\\Sound Banks"},
     {}, u"Empty Sound Bank folders removed"},
};

// Beta leftovers, obsolete folders and the first 0.9.4 beta migration.
constexpr cleanup_step beta_leftovers[] = {
    {1, always, Documents, guarded_group, force_delete_sidecars, u"Tivalde\\Lark Beta\\Database",
     {u"Tivalde\\Lark Beta\\Database\\history-1.db", u"Tivalde\\Lark Beta\\Database\\library-1.db",
      u"Tivalde\\Lark Beta\\Database\\metacache-1.db",
      u"Tivalde\\Lark Beta\\Database\\peakcache-1.db", u"Tivalde\\Lark Beta\\Database\\user-1.db",
      u"Tivalde\\Lark Beta\\Database\\Preferences.json"},
     {}, u"Old Tivalde Lark Beta leftovers cleaned up"},
    {2, always, Documents, guarded_group, force_delete_sidecars, u"Tivalde\\Summit Beta\\Database",
     {u"Tivalde\\Summit Beta\\Database\\history-1.db",
      u"Tivalde\\Summit Beta\\Database\\library-1.db",
      u"Tivalde\\Summit Beta\\Database\\metacache-1.db",
      u"Tivalde\\Summit Beta\\Database\\peakcache-1.db",
      u"Tivalde\\Summit Beta\\Database\\user-1.db",
      u"Tivalde\\Summit Beta\\Database\\Preferences.json"},
     {}, u"Old Tivalde Summit Beta leftovers cleaned up"},
    {3, always, Documents, guarded_group, delete_dir_if_empty, u"Tivalde\\Summit Beta",
     {u"Tivalde\\Summit Beta\\Cropped Audio", u"Tivalde\\Summit Beta\\Extracted Audio",
      u"Tivalde\\Summit Beta\\Recorded Audio", u"Tivalde\\Summit Beta\\Database"},
     {}, u"Old Tivalde Summit Beta document folders cleaned up"},
    {4, always, LocalAppData, single_step, force_delete, {},
     {u"Kelvor\\Tivalde\\Crash Dumps"}, {}, u"Old Tivalde Beta crash dumps removed"},
    {5, always, LocalAppData, single_step, force_delete, {},
     {u"Kelvor\\Tivalde\\Summit Beta\\0.9"}, {}, u"Obsolete folders removed"},
    {6, always, LocalAppData, single_step, force_delete, {},
     {u"Kelvor\\Tivalde Alpha"}, {}, u"Obsolete folders removed"},
    {7, always, LocalAppData, single_step, force_delete, {},
     {u"Kelvor\\Tivalde Beta"}, {}, u"Obsolete folders removed"},
    {8, always, Documents, guarded_move, move_unless_target_exists, {},
     {u"Tivalde Beta\\Summit\\0.9\\0.9.4\\settings-1.json"},
     u"Tivalde\\Summit Beta\\Settings\\0.9.4\\settings-1.json",
     u"First Summit Beta 0.9.4 settings moved"},
    {9, always, Documents, guarded_database_move, move_unless_target_exists, {},
     {u"Tivalde Beta\\Summit\\0.9\\user-1.db"}, u"Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db",
     u"First Summit Beta 0.9.4 user database moved"},
    {10, always, Documents, single_step, force_delete, {},
     {u"Tivalde Beta\\Summit\\0.9"}, {}, u"First Summit Beta 0.9.4 data removed"},
    {11, always, Documents, single_step, force_delete, {},
     {u"Tivalde Beta\\Summit\\Cache"}, {}, u"First Summit Beta 0.9.4 cache removed"},
    {12, always, Documents, single_step, delete_dir_if_empty, {},
     {u"Tivalde Beta\\Summit"}, {}, u"Empty folders removed"},
};

// The final empty-folder sweep, from the inside out.
constexpr cleanup_step empty_folder_sweep[] = {
    {1, always, Documents, single_step, delete_dir_if_empty, {},
     {u"Tivalde\\Lark Beta\\Database"}, {}, u"Empty database folders removed"},
    {2, always, Documents, single_step, delete_dir_if_empty, {},
     {u"Tivalde\\Summit Beta\\Database"}, {}, u"Empty database folders removed"},
    {3, always, Documents, group, delete_dir_if_empty, {},
     {u"Tivalde Alpha", u"Tivalde Beta", u"Tivalde\\Common", u"Tivalde\\Lark Beta",
      u"Tivalde\\Summit Beta", u"Tivalde"},
     {}, u"Empty Tivalde documents folders removed"},
};

// A misnumbered or half-filled row stops the build here. What the check cannot see is the nesting:
// Kelvor\Tivalde must come before Kelvor, because a folder that still holds an empty child is not
// empty. If Summit data is kept and its folder exists, rows 7 and 8 find their folders occupied
// and report nothing.
static_assert(phase_is_consistent(old_product_data));
// The check proves that each move row has a target and that the group in row 6 has none. Row 5 has
// the narrower gate: with move_sound_banks and keep_lark_data both true, rows 1 to 4 run but the
// Common folder keeps its content. A move already removes the source it emptied, so row 6 mainly
// catches folders that were empty beforehand.
static_assert(phase_is_consistent(sound_banks));
// Members must fill the path array without a gap, since run_members stops at the first empty
// entry; row 3 uses four of the six. The order of the last rows matters too: rows 8 and 9 take the
// settings and the user database out of Tivalde Beta\Summit\0.9 before row 10 recycles that
// folder, and row 12 can find Summit empty only after rows 10 and 11.
static_assert(phase_is_consistent(beta_leftovers));
// Inside row 3 the order of the paths counts as well, because the members run from first to last.
// When Tivalde holds nothing but an empty Common folder, Common goes first and Tivalde, the last
// member, is then empty and goes too. Rows 1 and 2 share one summary text, which the set keeps
// once.
static_assert(phase_is_consistent(empty_folder_sweep));

}  // namespace

// The extern declaration in plan.h gives this const object external linkage; without it the name
// would stay local to this source file. The span only points at the table, which lives as long as
// the program, and takes its length from the array, so an added row is picked up by itself.
const std::span<const cleanup_step> old_product_data_steps = old_product_data;
// Runs after the removal of old data and before the sweep, so that product folders left empty once
// their sound banks have moved out can still be removed in the same run.
const std::span<const cleanup_step> sound_bank_steps = sound_banks;
// Follows the removal phase, which affects its guards: once Tivalde\Lark Beta\Database has been
// recycled there, row 1 finds no guard folder and is skipped. When the data was kept, row 1 spares
// the databases: while history-1.db exists only history-1.bak goes, otherwise its journal, shm and
// wal files go as well.
const std::span<const cleanup_step> beta_leftover_steps = beta_leftovers;
// Has to stay last, since the earlier phases empty the folders it looks at. For example, once row
// 12 of the leftovers has removed Tivalde Beta\Summit, Tivalde Beta may be empty and goes here.
const std::span<const cleanup_step> empty_folder_sweep_steps = empty_folder_sweep;
