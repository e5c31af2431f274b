#include "tests/scenarios/scenario_table.h"

#include "tests/support/box_texts.h"

namespace scenario {
namespace {

constexpr int ok = 1, cancel = 2, yes = 6, no = 7;

using enum box_kind;

using expected::lark_question_text;
using expected::lark_warning_text;
using expected::sound_bank_question_text;
using expected::summit_question_text;
using expected::summit_warning_text;
using expected::welcome_text;

// The two moves of the first 0.9.4 beta, written whenever their targets are missing.
constexpr std::string_view move_settings =
    "Move: {Documents}Tivalde Beta\\Summit\\0.9\\0.9.4\\settings-1.json -> "
    "{Documents}Tivalde\\Summit Beta\\Settings\\0.9.4\\settings-1.json";
constexpr std::string_view move_user_db =
    "Move: {Documents}Tivalde Beta\\Summit\\0.9\\user-1.db -> "
    "{Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db";

constexpr std::string_view bare_tree[] = {"Documents/", "LocalAppData/", "ProgramFilesX86/"};

tree with_bare(std::initializer_list<std::string_view> entries) {
    tree t(std::begin(bare_tree), std::end(bare_tree));
    t.insert(t.end(), entries);
    return t;
}

const tree old_editions = {
    "Documents/Tivalde/Lark Beta/Database/history-1.db",
    "Documents/Tivalde/Summit Beta/Database/user-1.db",
    "LocalAppData/Kelvor/Tivalde/Lark/settings.json",
    "LocalAppData/Kelvor/Tivalde/Lark Beta/cache.bin",
    "LocalAppData/Kelvor/Tivalde/Summit/settings.json",
    "LocalAppData/Kelvor/Tivalde/Summit Beta/cache.bin",
};

std::vector<scenario_case> make_cases() {
    std::vector<scenario_case> cases;

    cases.push_back({"cancel_at_welcome_touches_nothing", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde/Lark Beta/Database/history-1.db"}),
                     {{{cancel}, {}, {}, {welcome}, {}, 1}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Lark Beta/",
                                "Documents/Tivalde/Lark Beta/Database/",
                                "Documents/Tivalde/Lark Beta/Database/history-1.db"}),
                     {}});

    cases.push_back({"cancel_at_lark_question", "ana", {}, {}, {}, with_bare({"Documents/Tivalde/Lark/Sound Banks/a.wav"}),
                     {{{ok, cancel}, {}, {}, {welcome, lark_question}, {}, 1}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Lark/", "Documents/Tivalde/Lark/Sound Banks/",
                                "Documents/Tivalde/Lark/Sound Banks/a.wav"}),
                     {}});

    cases.push_back({"cancel_at_sound_bank_question_after_two_answers", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde/Common/Sound Banks/pad.wav", "LocalAppData/Kelvor/Tivalde/Lark/x"}),
                     {{{ok, no, no, cancel}, {}, {}, {welcome, lark_question, summit_question, sound_bank_question}, {}, 1}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Common/", "Documents/Tivalde/Common/Sound Banks/",
                                "Documents/Tivalde/Common/Sound Banks/pad.wav", "LocalAppData/Kelvor/",
                                "LocalAppData/Kelvor/Tivalde/", "LocalAppData/Kelvor/Tivalde/Lark/",
                                "LocalAppData/Kelvor/Tivalde/Lark/x"}),
                     {}});

    cases.push_back({"nothing_to_clean", "ana", {}, {}, {}, with_bare({}),
                     {{{ok, no, no, ok}, {move_settings, move_user_db}, {}, {welcome, lark_question, summit_question, summary}, {}, 0}},
                     with_bare({}), {}});

    {
        tree initial = with_bare({});
        initial.insert(initial.end(), old_editions.begin(), old_editions.end());
        cases.push_back({"old_data_of_both_editions_removed", "ana", {}, {}, {}, initial,
                         {{{ok, no, no, ok},
                           {"Force delete dir: {Documents}Tivalde\\Lark Beta\\Database",
                            "Force delete dir: {LocalAppData}Kelvor\\Tivalde\\Lark",
                            "Force delete dir: {LocalAppData}Kelvor\\Tivalde\\Lark Beta",
                            "Force delete dir: {Documents}Tivalde\\Summit Beta\\Database",
                            "Force delete dir: {LocalAppData}Kelvor\\Tivalde\\Summit",
                            "Force delete dir: {LocalAppData}Kelvor\\Tivalde\\Summit Beta",
                            "Delete dir, because empty: {LocalAppData}Kelvor\\Tivalde",
                            "Delete dir, because empty: {LocalAppData}Kelvor", move_settings, move_user_db,
                            "Delete dir, because empty: {Documents}Tivalde\\Lark Beta",
                            "Delete dir, because empty: {Documents}Tivalde\\Summit Beta",
                            "Delete dir, because empty: {Documents}Tivalde"},
                           {},
                           {welcome, lark_question, summit_question, summary},
                           {u"Empty Tivalde documents folders removed", u"Empty folders removed",
                            u"Old Tivalde Lark Beta application data removed", u"Old Tivalde Lark application data removed",
                            u"Old Tivalde Lark database removed", u"Old Tivalde Summit Beta application data removed",
                            u"Old Tivalde Summit Beta database removed", u"Old Tivalde Summit application data removed"},
                           0}},
                         with_bare({}),
                         {"Documents/Tivalde/Lark Beta/Database", "LocalAppData/Kelvor/Tivalde/Lark",
                          "LocalAppData/Kelvor/Tivalde/Lark Beta", "Documents/Tivalde/Summit Beta/Database",
                          "LocalAppData/Kelvor/Tivalde/Summit", "LocalAppData/Kelvor/Tivalde/Summit Beta",
                          "LocalAppData/Kelvor/Tivalde", "LocalAppData/Kelvor", "Documents/Tivalde/Lark Beta",
                          "Documents/Tivalde/Summit Beta", "Documents/Tivalde"}});

        tree kept = with_bare({"Documents/Tivalde/", "Documents/Tivalde/Lark Beta/", "Documents/Tivalde/Lark Beta/Database/",
                               "Documents/Tivalde/Summit Beta/", "Documents/Tivalde/Summit Beta/Database/",
                               "LocalAppData/Kelvor/", "LocalAppData/Kelvor/Tivalde/", "LocalAppData/Kelvor/Tivalde/Lark/",
                               "LocalAppData/Kelvor/Tivalde/Lark Beta/", "LocalAppData/Kelvor/Tivalde/Summit/",
                               "LocalAppData/Kelvor/Tivalde/Summit Beta/"});
        kept.insert(kept.end(), old_editions.begin(), old_editions.end());
        cases.push_back({"both_editions_kept_by_answer", "ana", {}, {}, {}, initial,
                         {{{ok, yes, yes, ok}, {move_settings, move_user_db}, {}, {welcome, lark_question, summit_question, summary}, {}, 0}},
                         kept, {}});
    }

    cases.push_back({"installed_betas_keep_data_without_asking", "ana", {}, {}, {},
                     with_bare({"ProgramFilesX86/Kelvor/Tivalde Lark Beta/Tivalde.exe",
                                "ProgramFilesX86/Kelvor/Tivalde Summit Beta/Tivalde.exe",
                                "Documents/Tivalde/Lark Beta/Database/history-1.db",
                                "Documents/Tivalde/Lark Beta/Database/history-1.db-journal",
                                "Documents/Tivalde/Lark Beta/Database/history-1.bak",
                                "Documents/Tivalde/Lark Beta/Database/Preferences.json",
                                "Documents/Tivalde/Lark Beta/Database/Preferences.db-wal",
                                "LocalAppData/Kelvor/Tivalde/Lark/settings.json"}),
                     {{{ok, ok, ok, ok},
                       {"Force delete file: {Documents}Tivalde\\Lark Beta\\Database\\history-1.bak",
                        "Force delete file: {Documents}Tivalde\\Lark Beta\\Database\\Preferences.db-wal", move_settings,
                        move_user_db},
                       {},
                       {welcome, lark_warning, summit_warning, summary},
                       {u"Old Tivalde Lark Beta leftovers cleaned up"},
                       0}},
                     with_bare({"ProgramFilesX86/Kelvor/", "ProgramFilesX86/Kelvor/Tivalde Lark Beta/",
                                "ProgramFilesX86/Kelvor/Tivalde Lark Beta/Tivalde.exe",
                                "ProgramFilesX86/Kelvor/Tivalde Summit Beta/",
                                "ProgramFilesX86/Kelvor/Tivalde Summit Beta/Tivalde.exe", "Documents/Tivalde/",
                                "Documents/Tivalde/Lark Beta/", "Documents/Tivalde/Lark Beta/Database/",
                                "Documents/Tivalde/Lark Beta/Database/history-1.db",
                                "Documents/Tivalde/Lark Beta/Database/history-1.db-journal",
                                "Documents/Tivalde/Lark Beta/Database/Preferences.json", "LocalAppData/Kelvor/",
                                "LocalAppData/Kelvor/Tivalde/", "LocalAppData/Kelvor/Tivalde/Lark/",
                                "LocalAppData/Kelvor/Tivalde/Lark/settings.json"}),
                     {"Documents/Tivalde/Lark Beta/Database/history-1.bak",
                      "Documents/Tivalde/Lark Beta/Database/Preferences.db-wal"}});

    // Kept data: a journal, WAL or shared memory beside its database stays with it; a backup, and
    // the companions of a database that is gone, go to the trash.
    cases.push_back({"kept_databases_keep_their_journal_wal_and_shm", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde/Summit Beta/Database/user-1.db",
                                "Documents/Tivalde/Summit Beta/Database/user-1.db-wal",
                                "Documents/Tivalde/Summit Beta/Database/user-1.db-shm",
                                "Documents/Tivalde/Summit Beta/Database/user-1.bak",
                                "Documents/Tivalde/Summit Beta/Database/metacache-1.db-wal",
                                "Documents/Tivalde/Summit Beta/Database/Preferences.json",
                                "Documents/Tivalde/Summit Beta/Database/Preferences.db",
                                "Documents/Tivalde/Summit Beta/Database/Preferences.db-journal"}),
                     {{{ok, no, yes, ok},
                       {"Force delete file: {Documents}Tivalde\\Summit Beta\\Database\\metacache-1.db-wal",
                        "Force delete file: {Documents}Tivalde\\Summit Beta\\Database\\user-1.bak", move_settings,
                        move_user_db},
                       {},
                       {welcome, lark_question, summit_question, summary},
                       {u"Old Tivalde Summit Beta leftovers cleaned up"},
                       0}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Summit Beta/",
                                "Documents/Tivalde/Summit Beta/Database/",
                                "Documents/Tivalde/Summit Beta/Database/user-1.db",
                                "Documents/Tivalde/Summit Beta/Database/user-1.db-wal",
                                "Documents/Tivalde/Summit Beta/Database/user-1.db-shm",
                                "Documents/Tivalde/Summit Beta/Database/Preferences.json",
                                "Documents/Tivalde/Summit Beta/Database/Preferences.db",
                                "Documents/Tivalde/Summit Beta/Database/Preferences.db-journal"}),
                     {"Documents/Tivalde/Summit Beta/Database/metacache-1.db-wal",
                      "Documents/Tivalde/Summit Beta/Database/user-1.bak"}});

    cases.push_back({"sound_banks_of_every_edition_go_to_the_common_folder", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde/Lark/Sound Banks/Kick.wav", "Documents/Tivalde/Lark Beta/Sound Banks/.meta",
                                "Documents/Tivalde/Summit/Sound Banks/", "Documents/Tivalde/Common/Sound Banks/Pad.wav",
                                "Documents/Tivalde/Sound Banks/Existing.wav"}),
                     {{{ok, no, no, yes, ok},
                       {"Move, because non-empty: {Documents}Tivalde\\Lark\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                        "Delete dir, because empty: {Documents}Tivalde\\Lark\\Sound Banks",
                        "Move, because non-empty: {Documents}Tivalde\\Lark Beta\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                        "Delete dir, because empty: {Documents}Tivalde\\Lark Beta\\Sound Banks",
                        "Delete dir, because empty: {Documents}Tivalde\\Summit\\Sound Banks",
                        "Move, because non-empty: {Documents}Tivalde\\Common\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                        "Delete dir, because empty: {Documents}Tivalde\\Common\\Sound Banks", move_settings, move_user_db,
                        "Delete dir, because empty: {Documents}Tivalde\\Common",
                        "Delete dir, because empty: {Documents}Tivalde\\Lark Beta"},
                       {},
                       {welcome, lark_question, summit_question, sound_bank_question, summary},
                       {u"Empty Tivalde documents folders removed", u"Old Common Sound Banks moved",
                        u"Tivalde Lark Beta Sound Banks moved", u"Tivalde Lark Sound Banks moved"},
                       0}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Lark/", "Documents/Tivalde/Summit/",
                                "Documents/Tivalde/Sound Banks/", "Documents/Tivalde/Sound Banks/Existing.wav",
                                "Documents/Tivalde/Sound Banks/Kick.wav < Documents/Tivalde/Lark/Sound Banks/Kick.wav",
                                "Documents/Tivalde/Sound Banks/.meta < Documents/Tivalde/Lark Beta/Sound Banks/.meta",
                                "Documents/Tivalde/Sound Banks/Pad.wav < Documents/Tivalde/Common/Sound Banks/Pad.wav"}),
                     {"Documents/Tivalde/Lark/Sound Banks", "Documents/Tivalde/Lark Beta/Sound Banks",
                      "Documents/Tivalde/Summit/Sound Banks", "Documents/Tivalde/Common/Sound Banks",
                      "Documents/Tivalde/Common", "Documents/Tivalde/Lark Beta"}});

    cases.push_back({"sound_bank_merge_takes_files_only_and_makes_the_target", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde/Lark/Sound Banks/Kick.wav", "Documents/Tivalde/Lark/Sound Banks/.meta",
                                "Documents/Tivalde/Lark/Sound Banks/noext",
                                "Documents/Tivalde/Lark Beta/Sound Banks/Snare.wav",
                                "Documents/Tivalde/Lark Beta/Sound Banks/Kit/a.wav"}),
                     {{{ok, no, no, yes, ok},
                       {"Move, because non-empty: {Documents}Tivalde\\Lark\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                        "Delete dir, because empty: {Documents}Tivalde\\Lark\\Sound Banks",
                        "Move, because non-empty: {Documents}Tivalde\\Lark Beta\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                        move_settings, move_user_db},
                       {},
                       {welcome, lark_question, summit_question, sound_bank_question, summary},
                       {u"Tivalde Lark Beta Sound Banks moved", u"Tivalde Lark Sound Banks moved"},
                       0}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Lark/", "Documents/Tivalde/Lark Beta/",
                                "Documents/Tivalde/Lark Beta/Sound Banks/", "Documents/Tivalde/Lark Beta/Sound Banks/Kit/",
                                "Documents/Tivalde/Lark Beta/Sound Banks/Kit/a.wav", "Documents/Tivalde/Sound Banks/",
                                "Documents/Tivalde/Sound Banks/Kick.wav < Documents/Tivalde/Lark/Sound Banks/Kick.wav",
                                "Documents/Tivalde/Sound Banks/.meta < Documents/Tivalde/Lark/Sound Banks/.meta",
                                "Documents/Tivalde/Sound Banks/noext < Documents/Tivalde/Lark/Sound Banks/noext",
                                "Documents/Tivalde/Sound Banks/Snare.wav < Documents/Tivalde/Lark Beta/Sound Banks/Snare.wav"}),
                     {"Documents/Tivalde/Lark/Sound Banks"},
                     "Wine 8 aborts a files-only move of several files, moves folders along, and loses files when the target folder is missing"});

    cases.push_back({"sound_banks_declined_empty_ones_still_go", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde/Lark/Sound Banks/Kick.wav", "Documents/Tivalde/Summit Beta/Sound Banks/",
                                "Documents/Tivalde/Common/Sound Banks/"}),
                     {{{ok, yes, no, no, ok},
                       {"Delete dir, because empty: {Documents}Tivalde\\Summit Beta\\Sound Banks",
                        "Delete dir, because empty: {Documents}Tivalde\\Common\\Sound Banks", move_settings, move_user_db,
                        "Delete dir, because empty: {Documents}Tivalde\\Common",
                        "Delete dir, because empty: {Documents}Tivalde\\Summit Beta"},
                       {},
                       {welcome, lark_question, summit_question, sound_bank_question, summary},
                       {u"Empty Sound Bank folders removed", u"Empty Tivalde documents folders removed"},
                       0}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Lark/", "Documents/Tivalde/Lark/Sound Banks/",
                                "Documents/Tivalde/Lark/Sound Banks/Kick.wav"}),
                     {"Documents/Tivalde/Summit Beta/Sound Banks", "Documents/Tivalde/Common/Sound Banks",
                      "Documents/Tivalde/Common", "Documents/Tivalde/Summit Beta"}});

    cases.push_back({"kept_edition_holds_back_the_old_common_folder", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde/Lark/Sound Banks/Kick.wav", "Documents/Tivalde/Common/Sound Banks/Pad.wav",
                                "Documents/Tivalde/Sound Banks/"}),
                     {{{ok, yes, no, yes, ok},
                       {"Move, because non-empty: {Documents}Tivalde\\Lark\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                        "Delete dir, because empty: {Documents}Tivalde\\Lark\\Sound Banks", move_settings, move_user_db},
                       {},
                       {welcome, lark_question, summit_question, sound_bank_question, summary},
                       {u"Tivalde Lark Sound Banks moved"},
                       0}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Common/", "Documents/Tivalde/Common/Sound Banks/",
                                "Documents/Tivalde/Common/Sound Banks/Pad.wav", "Documents/Tivalde/Lark/",
                                "Documents/Tivalde/Sound Banks/",
                                "Documents/Tivalde/Sound Banks/Kick.wav < Documents/Tivalde/Lark/Sound Banks/Kick.wav"}),
                     {"Documents/Tivalde/Lark/Sound Banks"}});

    cases.push_back({"summit_companions_go_before_its_database_folder_is_tested", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde/Summit Beta/Database/history-1.db-journal",
                                "Documents/Tivalde/Summit Beta/Database/user-1.db-wal",
                                "Documents/Tivalde/Summit Beta/Database/Preferences.bak",
                                "Documents/Tivalde/Summit Beta/Cropped Audio/",
                                "Documents/Tivalde/Summit Beta/Recorded Audio/take.wav"}),
                     {{{ok, no, yes, ok},
                       {"Force delete file: {Documents}Tivalde\\Summit Beta\\Database\\history-1.db-journal",
                        "Force delete file: {Documents}Tivalde\\Summit Beta\\Database\\user-1.db-wal",
                        "Force delete file: {Documents}Tivalde\\Summit Beta\\Database\\Preferences.bak",
                        "Delete dir, because empty: {Documents}Tivalde\\Summit Beta\\Cropped Audio",
                        "Delete dir, because empty: {Documents}Tivalde\\Summit Beta\\Database", move_settings, move_user_db},
                       {},
                       {welcome, lark_question, summit_question, summary},
                       {u"Old Tivalde Summit Beta document folders cleaned up", u"Old Tivalde Summit Beta leftovers cleaned up"},
                       0}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Summit Beta/",
                                "Documents/Tivalde/Summit Beta/Recorded Audio/",
                                "Documents/Tivalde/Summit Beta/Recorded Audio/take.wav"}),
                     {"Documents/Tivalde/Summit Beta/Database/history-1.db-journal",
                      "Documents/Tivalde/Summit Beta/Database/user-1.db-wal",
                      "Documents/Tivalde/Summit Beta/Database/Preferences.bak",
                      "Documents/Tivalde/Summit Beta/Cropped Audio", "Documents/Tivalde/Summit Beta/Database"}});

    cases.push_back({"lark_leftovers_then_the_sweep_from_the_inside_out", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde/Lark Beta/Database/history-1.db-shm",
                                "Documents/Tivalde/Lark Beta/Database/user-1.bak"}),
                     {{{ok, yes, no, ok},
                       {"Force delete file: {Documents}Tivalde\\Lark Beta\\Database\\history-1.db-shm",
                        "Force delete file: {Documents}Tivalde\\Lark Beta\\Database\\user-1.bak", move_settings, move_user_db,
                        "Delete dir, because empty: {Documents}Tivalde\\Lark Beta\\Database",
                        "Delete dir, because empty: {Documents}Tivalde\\Lark Beta",
                        "Delete dir, because empty: {Documents}Tivalde"},
                       {},
                       {welcome, lark_question, summit_question, summary},
                       {u"Empty Tivalde documents folders removed", u"Empty database folders removed",
                        u"Old Tivalde Lark Beta leftovers cleaned up"},
                       0}},
                     with_bare({}),
                     {"Documents/Tivalde/Lark Beta/Database/history-1.db-shm", "Documents/Tivalde/Lark Beta/Database/user-1.bak",
                      "Documents/Tivalde/Lark Beta/Database", "Documents/Tivalde/Lark Beta", "Documents/Tivalde"}});

    cases.push_back({"first_beta_files_and_database_companions_move_before_0_9_goes", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json",
                                "Documents/Tivalde Beta/Summit/0.9/user-1.db",
                                "Documents/Tivalde Beta/Summit/0.9/user-1.db-journal",
                                "Documents/Tivalde Beta/Summit/0.9/user-1.db-wal",
                                "Documents/Tivalde Beta/Summit/0.9/other.dat", "Documents/Tivalde Beta/Summit/Cache/c.bin",
                                "Documents/Tivalde/Summit Beta/Settings/0.9.4/", "Documents/Tivalde/Summit Beta/Databases/0.9/"}),
                     {{{ok, no, no, ok},
                       {move_settings,
                        "Move: {Documents}Tivalde Beta\\Summit\\0.9\\user-1.db-journal -> "
                        "{Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-journal",
                        "Move: {Documents}Tivalde Beta\\Summit\\0.9\\user-1.db-wal -> "
                        "{Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-wal",
                        move_user_db, "Force delete dir: {Documents}Tivalde Beta\\Summit\\0.9",
                        "Force delete dir: {Documents}Tivalde Beta\\Summit\\Cache",
                        "Delete dir, because empty: {Documents}Tivalde Beta\\Summit",
                        "Delete dir, because empty: {Documents}Tivalde Beta"},
                       {},
                       {welcome, lark_question, summit_question, summary},
                       {u"Empty Tivalde documents folders removed", u"Empty folders removed",
                        u"First Summit Beta 0.9.4 cache removed", u"First Summit Beta 0.9.4 data removed",
                        u"First Summit Beta 0.9.4 settings moved", u"First Summit Beta 0.9.4 user database moved"},
                       0}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Summit Beta/", "Documents/Tivalde/Summit Beta/Settings/",
                                "Documents/Tivalde/Summit Beta/Settings/0.9.4/",
                                "Documents/Tivalde/Summit Beta/Settings/0.9.4/settings-1.json < Documents/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json",
                                "Documents/Tivalde/Summit Beta/Databases/", "Documents/Tivalde/Summit Beta/Databases/0.9/",
                                "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db < Documents/Tivalde Beta/Summit/0.9/user-1.db",
                                "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db-journal < Documents/Tivalde Beta/Summit/0.9/user-1.db-journal",
                                "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db-wal < Documents/Tivalde Beta/Summit/0.9/user-1.db-wal"}),
                     {"Documents/Tivalde Beta/Summit/0.9", "Documents/Tivalde Beta/Summit/Cache",
                      "Documents/Tivalde Beta/Summit", "Documents/Tivalde Beta"}});

    // The database and its companions are one unit: someone else's log at the target stops it
    // before anything moves, and the old folder goes to the trash with all of them inside.
    cases.push_back({"a_file_at_a_companions_target_keeps_the_database_unit_together", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde Beta/Summit/0.9/user-1.db",
                                "Documents/Tivalde Beta/Summit/0.9/user-1.db-journal",
                                "Documents/Tivalde Beta/Summit/0.9/user-1.db-wal",
                                "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db-wal"}),
                     {{{ok, no, no, ok},
                       {move_settings,
                        "  No move (exists): {Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-wal",
                        "Force delete dir: {Documents}Tivalde Beta\\Summit\\0.9",
                        "Delete dir, because empty: {Documents}Tivalde Beta\\Summit",
                        "Delete dir, because empty: {Documents}Tivalde Beta"},
                       {},
                       {welcome, lark_question, summit_question, summary},
                       {u"Empty Tivalde documents folders removed", u"Empty folders removed",
                        u"First Summit Beta 0.9.4 data removed"},
                       0}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Summit Beta/", "Documents/Tivalde/Summit Beta/Databases/",
                                "Documents/Tivalde/Summit Beta/Databases/0.9/",
                                "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db-wal"}),
                     {"Documents/Tivalde Beta/Summit/0.9", "Documents/Tivalde Beta/Summit", "Documents/Tivalde Beta"}});

    // The database's own move fails (a full disk): the journal and the log it moved ahead go
    // back, the last one first, and the old folder goes to the trash with all three.
    cases.push_back({"a_failed_database_move_brings_its_companions_back", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde Beta/Summit/0.9/user-1.db",
                                "Documents/Tivalde Beta/Summit/0.9/user-1.db-journal",
                                "Documents/Tivalde Beta/Summit/0.9/user-1.db-wal",
                                "Documents/Tivalde/Summit Beta/Databases/0.9/"}),
                     {{{ok, no, no, ok},
                       {move_settings,
                        "Move: {Documents}Tivalde Beta\\Summit\\0.9\\user-1.db-journal -> "
                        "{Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-journal",
                        "Move: {Documents}Tivalde Beta\\Summit\\0.9\\user-1.db-wal -> "
                        "{Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-wal",
                        move_user_db,
                        "Move: {Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-wal -> "
                        "{Documents}Tivalde Beta\\Summit\\0.9\\user-1.db-wal",
                        "Move: {Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-journal -> "
                        "{Documents}Tivalde Beta\\Summit\\0.9\\user-1.db-journal",
                        "Force delete dir: {Documents}Tivalde Beta\\Summit\\0.9",
                        "Delete dir, because empty: {Documents}Tivalde Beta\\Summit",
                        "Delete dir, because empty: {Documents}Tivalde Beta"},
                       {},
                       {welcome, lark_question, summit_question, summary},
                       {u"Empty Tivalde documents folders removed", u"Empty folders removed",
                        u"First Summit Beta 0.9.4 data removed"},
                       0}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Summit Beta/", "Documents/Tivalde/Summit Beta/Databases/",
                                "Documents/Tivalde/Summit Beta/Databases/0.9/"}),
                     {"Documents/Tivalde Beta/Summit/0.9", "Documents/Tivalde Beta/Summit", "Documents/Tivalde Beta"},
                     nullptr,
                     {4}});

    cases.push_back({"first_beta_moves_make_their_target_folders", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json",
                                "Documents/Tivalde Beta/Summit/0.9/user-1.db"}),
                     {{{ok, no, no, ok},
                       {move_settings, move_user_db, "Force delete dir: {Documents}Tivalde Beta\\Summit\\0.9",
                        "Delete dir, because empty: {Documents}Tivalde Beta\\Summit",
                        "Delete dir, because empty: {Documents}Tivalde Beta"},
                       {},
                       {welcome, lark_question, summit_question, summary},
                       {u"Empty Tivalde documents folders removed", u"Empty folders removed",
                        u"First Summit Beta 0.9.4 data removed", u"First Summit Beta 0.9.4 settings moved",
                        u"First Summit Beta 0.9.4 user database moved"},
                       0}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Summit Beta/", "Documents/Tivalde/Summit Beta/Settings/",
                                "Documents/Tivalde/Summit Beta/Settings/0.9.4/",
                                "Documents/Tivalde/Summit Beta/Settings/0.9.4/settings-1.json < Documents/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json",
                                "Documents/Tivalde/Summit Beta/Databases/", "Documents/Tivalde/Summit Beta/Databases/0.9/",
                                "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db < Documents/Tivalde Beta/Summit/0.9/user-1.db"}),
                     {"Documents/Tivalde Beta/Summit/0.9", "Documents/Tivalde Beta/Summit", "Documents/Tivalde Beta"},
                     "Wine 8 returns ERROR_CANCELLED for a move to a full path whose folders are missing"});

    cases.push_back({"existing_new_files_keep_the_old_copies_for_the_trash", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json",
                                "Documents/Tivalde Beta/Summit/0.9/user-1.db",
                                "Documents/Tivalde/Summit Beta/Settings/0.9.4/settings-1.json",
                                "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db"}),
                     {{{ok, no, no, ok},
                       {"Force delete dir: {Documents}Tivalde Beta\\Summit\\0.9",
                        "Delete dir, because empty: {Documents}Tivalde Beta\\Summit",
                        "Delete dir, because empty: {Documents}Tivalde Beta"},
                       {},
                       {welcome, lark_question, summit_question, summary},
                       {u"Empty Tivalde documents folders removed", u"Empty folders removed",
                        u"First Summit Beta 0.9.4 data removed"},
                       0}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Summit Beta/", "Documents/Tivalde/Summit Beta/Settings/",
                                "Documents/Tivalde/Summit Beta/Settings/0.9.4/",
                                "Documents/Tivalde/Summit Beta/Settings/0.9.4/settings-1.json",
                                "Documents/Tivalde/Summit Beta/Databases/", "Documents/Tivalde/Summit Beta/Databases/0.9/",
                                "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db"}),
                     {"Documents/Tivalde Beta/Summit/0.9", "Documents/Tivalde Beta/Summit", "Documents/Tivalde Beta"}});

    cases.push_back({"folders_left_empty_late_go_in_a_second_run", "ana", {}, {}, {},
                     with_bare({"LocalAppData/Kelvor/Tivalde/Crash Dumps/d1.dmp", "LocalAppData/Kelvor/Tivalde Alpha/x",
                                "LocalAppData/Kelvor/Tivalde Beta/y"}),
                     {{{ok, no, no, ok},
                       {"Force delete dir: {LocalAppData}Kelvor\\Tivalde\\Crash Dumps",
                        "Force delete dir: {LocalAppData}Kelvor\\Tivalde Alpha",
                        "Force delete dir: {LocalAppData}Kelvor\\Tivalde Beta", move_settings, move_user_db},
                       {},
                       {welcome, lark_question, summit_question, summary},
                       {u"Obsolete folders removed", u"Old Tivalde Beta crash dumps removed"},
                       0},
                      {{ok, no, no, ok},
                       {"Delete dir, because empty: {LocalAppData}Kelvor\\Tivalde",
                        "Delete dir, because empty: {LocalAppData}Kelvor", move_settings, move_user_db},
                       {},
                       {welcome, lark_question, summit_question, summary},
                       {u"Empty folders removed"},
                       0}},
                     with_bare({}),
                     {"LocalAppData/Kelvor/Tivalde/Crash Dumps", "LocalAppData/Kelvor/Tivalde Alpha",
                      "LocalAppData/Kelvor/Tivalde Beta", "LocalAppData/Kelvor/Tivalde", "LocalAppData/Kelvor"}});

    cases.push_back({"content_that_is_not_the_plans_stays", "ana", {}, {}, {},
                     with_bare({"Documents/Tivalde Alpha/notes.txt", "Documents/Tivalde/Sound Banks/",
                                "Documents/Tivalde/Lark/", "Documents/Tivalde/Lark Beta/Database/sub/"}),
                     {{{ok, yes, no, ok}, {move_settings, move_user_db}, {}, {welcome, lark_question, summit_question, summary}, {}, 0}},
                     with_bare({"Documents/Tivalde Alpha/", "Documents/Tivalde Alpha/notes.txt", "Documents/Tivalde/",
                                "Documents/Tivalde/Sound Banks/", "Documents/Tivalde/Lark/", "Documents/Tivalde/Lark Beta/",
                                "Documents/Tivalde/Lark Beta/Database/", "Documents/Tivalde/Lark Beta/Database/sub/"}),
                     {}});

    // A user folder with U+00E9 and U+0141: the disk sees the real names, the lines show 0xE9
    // and "?" for them.
    cases.push_back({"non_ascii_user_folder", "Andr\xC3\xA9 \xC5\x81uk", "Andr\xE9 ?uk", {}, {},
                     with_bare({"Documents/Tivalde/Lark Beta/Database/Caf\xC3\xA9.db",
                                "Documents/Tivalde/Lark/Sound Banks/Kick \xC5\x81\xC3\xB3" "d\xC5\xBA.wav",
                                "Documents/Tivalde/Sound Banks/"}),
                     {{{ok, no, no, yes, ok},
                       {"Force delete dir: {Documents}Tivalde\\Lark Beta\\Database",
                        "Move, because non-empty: {Documents}Tivalde\\Lark\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                        "Delete dir, because empty: {Documents}Tivalde\\Lark\\Sound Banks", move_settings, move_user_db,
                        "Delete dir, because empty: {Documents}Tivalde\\Lark Beta"},
                       {},
                       {welcome, lark_question, summit_question, sound_bank_question, summary},
                       {u"Empty Tivalde documents folders removed", u"Old Tivalde Lark database removed",
                        u"Tivalde Lark Sound Banks moved"},
                       0}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Lark/", "Documents/Tivalde/Sound Banks/",
                                "Documents/Tivalde/Sound Banks/Kick \xC5\x81\xC3\xB3" "d\xC5\xBA.wav < "
                                "Documents/Tivalde/Lark/Sound Banks/Kick \xC5\x81\xC3\xB3" "d\xC5\xBA.wav"}),
                     {"Documents/Tivalde/Lark Beta/Database", "Documents/Tivalde/Lark/Sound Banks",
                      "Documents/Tivalde/Lark Beta"}});

    // Documents cannot be resolved, and the current folder holds what a relative path would hit:
    // nothing there is probed or touched, and the steps below LocalAppData still run.
    cases.push_back({"unresolved_documents_never_acts_relative_to_the_current_folder", "ana", {}, {"FOLDERID_Documents"},
                     "Documents",
                     with_bare({"Documents/Tivalde/Lark Beta/Database/history-1.db", "Documents/Tivalde/Lark/Sound Banks/a.wav",
                                "Documents/Tivalde Beta/Summit/0.9/user-1.db", "LocalAppData/Kelvor/Tivalde/Lark/x"}),
                     {{{ok, no, no, ok},
                       {"Force delete dir: {LocalAppData}Kelvor\\Tivalde\\Lark",
                        "Delete dir, because empty: {LocalAppData}Kelvor\\Tivalde",
                        "Delete dir, because empty: {LocalAppData}Kelvor"},
                       {"Known path 'FOLDERID_Documents' could not be resolved, code -2147467259"},
                       {welcome, lark_question, summit_question, summary},
                       {u"Empty folders removed", u"Old Tivalde Lark application data removed"},
                       0}},
                     with_bare({"Documents/Tivalde/", "Documents/Tivalde/Lark Beta/", "Documents/Tivalde/Lark Beta/Database/",
                                "Documents/Tivalde/Lark Beta/Database/history-1.db", "Documents/Tivalde/Lark/",
                                "Documents/Tivalde/Lark/Sound Banks/", "Documents/Tivalde/Lark/Sound Banks/a.wav",
                                "Documents/Tivalde Beta/", "Documents/Tivalde Beta/Summit/", "Documents/Tivalde Beta/Summit/0.9/",
                                "Documents/Tivalde Beta/Summit/0.9/user-1.db"}),
                     {"LocalAppData/Kelvor/Tivalde/Lark", "LocalAppData/Kelvor/Tivalde", "LocalAppData/Kelvor"}});

    return cases;
}

}  // namespace

box_text text_of(box_kind kind) {
    switch (kind) {
        case welcome: return {welcome_text, 0x41};
        case lark_warning: return {lark_warning_text, 0x30};
        case lark_question: return {lark_question_text, 0x13};
        case summit_warning: return {summit_warning_text, 0x30};
        case summit_question: return {summit_question_text, 0x13};
        case sound_bank_question: return {sound_bank_question_text, 0x13};
        case summary: return {u"", 0x40};
    }
    return {u"", 0};
}

std::u16string summary_text(const std::vector<std::u16string_view>& lines) {
    std::u16string text = lines.empty() ? u"Nothing needed to be cleaned up this time.\r\n" : u"Cleanup summary:\r\n\r\n";
    for (const std::u16string_view line : lines) {
        text += u"- ";
        text += line;
        text += u"\r\n";
    }
    return text + u"\r\nHave a nice yay!";
}

const std::vector<scenario_case>& scenario_cases() {
    static const std::vector<scenario_case> cases = make_cases();
    return cases;
}

}  // namespace scenario
