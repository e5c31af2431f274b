#include "tests/scenarios/scenario_table.h"

#include "tests/support/box_texts.h"

namespace scenario {
namespace {

// Button values as MessageBox returns them, given in the order the boxes come up. At an edition's
// question no lets its old data go and yes keeps it: no, no clears the tree of
// old_data_of_both_editions_removed, while yes, yes leaves the same tree whole. At the sound bank
// question yes moves the files and no leaves them where they are.
constexpr int ok = 1, cancel = 2, yes = 6, no = 7;

using enum box_kind;

using expected::lark_question_text;
using expected::lark_warning_text;
using expected::sound_bank_question_text;
using expected::summit_question_text;
using expected::summit_warning_text;

// The two moves of the first 0.9.4 beta, written whenever their targets are missing.
constexpr std::string_view move_settings =
    "Move: {Documents}Tivalde Beta\\Summit\\0.9\\0.9.4\\settings-1.json -> "
    "{Documents}Tivalde\\Summit Beta\\Settings\\0.9.4\\settings-1.json";
// The two literals join into one line, so the space after the arrow has to stay. Neither move line
// depends on the old file being there: nothing_to_clean has no such file and still expects both. A
// case drops this line where the database's target or a companion's target is taken, or where
// Documents cannot be resolved, and a unit with companions puts their lines before it.
constexpr std::string_view move_user_db =
    "Move: {Documents}Tivalde Beta\\Summit\\0.9\\user-1.db -> "
    "{Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db";

// The folders the runner makes below the user folder before each case. The final tree is compared
// entry for entry, folders included, so this list and the runner's own have to change together.
// The roaming folder is in neither: the runner answers with a path for it but makes no folder
// there.
constexpr std::string_view bare_tree[] = {"Documents/", "LocalAppData/", "ProgramFilesX86/"};

// Puts the three standing folders in front of a case's own entries, so with_bare({}) is a tree of
// three entries. In a starting tree they are mere repeats, as making a folder that exists is no
// error. In a final tree they are needed, and so is each parent folder of a kept file, because the
// listing reports folders too. Order is free since both sides are sorted, but an entry written
// twice would not match.
tree with_bare(std::initializer_list<std::string_view> entries) {
    tree t(std::begin(bare_tree), std::end(bare_tree));
    t.insert(t.end(), entries);
    return t;
}

// One file in each of six folders of old edition data, so that answering no to both questions
// gives six separate folder deletions. Only files are named here; a final tree that keeps them has
// to add their parent folders. The vector is filled during static initialisation, so make_cases,
// which copies it, must not be reached from another file's static initialiser.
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

    cases.push_back({
        .name = "cancel_at_welcome_touches_nothing",
        .initial = with_bare({"Documents/Tivalde/Lark Beta/Database/history-1.db"}),
        .runs = {{
            .answers = {cancel},
            .boxes = {welcome},
            .exit_code = 1,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Lark Beta/",
            "Documents/Tivalde/Lark Beta/Database/",
            "Documents/Tivalde/Lark Beta/Database/history-1.db",
        }),
    });

    cases.push_back({
        .name = "cancel_at_lark_question",
        .initial = with_bare({"Documents/Tivalde/Lark/Sound Banks/a.wav"}),
        .runs = {{
            .answers = {ok, cancel},
            .boxes = {welcome, lark_question},
            .exit_code = 1,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Lark/",
            "Documents/Tivalde/Lark/Sound Banks/",
            "Documents/Tivalde/Lark/Sound Banks/a.wav",
        }),
    });

    cases.push_back({
        .name = "cancel_at_sound_bank_question_after_two_answers",
        .initial = with_bare({
            "Documents/Tivalde/Common/Sound Banks/pad.wav",
            "LocalAppData/Kelvor/Tivalde/Lark/x",
        }),
        .runs = {{
            .answers = {ok, no, no, cancel},
            .boxes = {welcome, lark_question, summit_question, sound_bank_question},
            .exit_code = 1,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Common/",
            "Documents/Tivalde/Common/Sound Banks/",
            "Documents/Tivalde/Common/Sound Banks/pad.wav",
            "LocalAppData/Kelvor/",
            "LocalAppData/Kelvor/Tivalde/",
            "LocalAppData/Kelvor/Tivalde/Lark/",
            "LocalAppData/Kelvor/Tivalde/Lark/x",
        }),
    });

    cases.push_back({
        .name = "nothing_to_clean",
        .initial = with_bare({}),
        .runs = {{
            .answers = {ok, no, no, ok},
            .out_lines = {move_settings, move_user_db},
            .boxes = {welcome, lark_question, summit_question, summary},
            .exit_code = 0,
        }},
        .final_tree = with_bare({}),
    });

    {
        tree initial = with_bare({});
        initial.insert(initial.end(), old_editions.begin(), old_editions.end());
        cases.push_back({
            .name = "old_data_of_both_editions_removed",
            .initial = initial,
            .runs = {{
                .answers = {ok, no, no, ok},
                .out_lines = {
                    "Force delete dir: {Documents}Tivalde\\Lark Beta\\Database",
                    "Force delete dir: {LocalAppData}Kelvor\\Tivalde\\Lark",
                    "Force delete dir: {LocalAppData}Kelvor\\Tivalde\\Lark Beta",
                    "Force delete dir: {Documents}Tivalde\\Summit Beta\\Database",
                    "Force delete dir: {LocalAppData}Kelvor\\Tivalde\\Summit",
                    "Force delete dir: {LocalAppData}Kelvor\\Tivalde\\Summit Beta",
                    "Delete dir, because empty: {LocalAppData}Kelvor\\Tivalde",
                    "Delete dir, because empty: {LocalAppData}Kelvor",
                    move_settings,
                    move_user_db,
                    "Delete dir, because empty: {Documents}Tivalde\\Lark Beta",
                    "Delete dir, because empty: {Documents}Tivalde\\Summit Beta",
                    "Delete dir, because empty: {Documents}Tivalde",
                },
                .boxes = {welcome, lark_question, summit_question, summary},
                .summary = {
                    u"Empty Tivalde documents folders removed",
                    u"Empty folders removed",
                    u"Old Tivalde Lark Beta application data removed",
                    u"Old Tivalde Lark application data removed",
                    u"Old Tivalde Lark database removed",
                    u"Old Tivalde Summit Beta application data removed",
                    u"Old Tivalde Summit Beta database removed",
                    u"Old Tivalde Summit application data removed",
                },
                .exit_code = 0,
            }},
            .final_tree = with_bare({}),
            .trash = {
                "Documents/Tivalde/Lark Beta/Database",
                "LocalAppData/Kelvor/Tivalde/Lark",
                "LocalAppData/Kelvor/Tivalde/Lark Beta",
                "Documents/Tivalde/Summit Beta/Database",
                "LocalAppData/Kelvor/Tivalde/Summit",
                "LocalAppData/Kelvor/Tivalde/Summit Beta",
                "LocalAppData/Kelvor/Tivalde",
                "LocalAppData/Kelvor",
                "Documents/Tivalde/Lark Beta",
                "Documents/Tivalde/Summit Beta",
                "Documents/Tivalde",
            },
        });

        tree kept = with_bare({"Documents/Tivalde/", "Documents/Tivalde/Lark Beta/", "Documents/Tivalde/Lark Beta/Database/",
                               "Documents/Tivalde/Summit Beta/", "Documents/Tivalde/Summit Beta/Database/",
                               "LocalAppData/Kelvor/", "LocalAppData/Kelvor/Tivalde/", "LocalAppData/Kelvor/Tivalde/Lark/",
                               "LocalAppData/Kelvor/Tivalde/Lark Beta/", "LocalAppData/Kelvor/Tivalde/Summit/",
                               "LocalAppData/Kelvor/Tivalde/Summit Beta/"});
        kept.insert(kept.end(), old_editions.begin(), old_editions.end());
        cases.push_back({
            .name = "both_editions_kept_by_answer",
            .initial = initial,
            .runs = {{
                .answers = {ok, yes, yes, ok},
                .out_lines = {move_settings, move_user_db},
                .boxes = {welcome, lark_question, summit_question, summary},
                .exit_code = 0,
            }},
            .final_tree = kept,
        });
    }

    cases.push_back({
        .name = "installed_betas_keep_data_without_asking",
        .initial = with_bare({
            "ProgramFilesX86/Kelvor/Tivalde Lark Beta/Tivalde.exe",
            "ProgramFilesX86/Kelvor/Tivalde Summit Beta/Tivalde.exe",
            "Documents/Tivalde/Lark Beta/Database/history-1.db",
            "Documents/Tivalde/Lark Beta/Database/history-1.db-journal",
            "Documents/Tivalde/Lark Beta/Database/history-1.bak",
            "Documents/Tivalde/Lark Beta/Database/Preferences.json",
            "Documents/Tivalde/Lark Beta/Database/Preferences.db-wal",
            "LocalAppData/Kelvor/Tivalde/Lark/settings.json",
        }),
        .runs = {{
            .answers = {ok, ok, ok, ok},
            .out_lines = {
                "Force delete file: {Documents}Tivalde\\Lark Beta\\Database\\history-1.bak",
                "Force delete file: {Documents}Tivalde\\Lark Beta\\Database\\Preferences.db-wal",
                move_settings,
                move_user_db,
            },
            .boxes = {welcome, lark_warning, summit_warning, summary},
            .summary = {u"Old Tivalde Lark Beta leftovers cleaned up"},
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "ProgramFilesX86/Kelvor/",
            "ProgramFilesX86/Kelvor/Tivalde Lark Beta/",
            "ProgramFilesX86/Kelvor/Tivalde Lark Beta/Tivalde.exe",
            "ProgramFilesX86/Kelvor/Tivalde Summit Beta/",
            "ProgramFilesX86/Kelvor/Tivalde Summit Beta/Tivalde.exe",
            "Documents/Tivalde/",
            "Documents/Tivalde/Lark Beta/",
            "Documents/Tivalde/Lark Beta/Database/",
            "Documents/Tivalde/Lark Beta/Database/history-1.db",
            "Documents/Tivalde/Lark Beta/Database/history-1.db-journal",
            "Documents/Tivalde/Lark Beta/Database/Preferences.json",
            "LocalAppData/Kelvor/",
            "LocalAppData/Kelvor/Tivalde/",
            "LocalAppData/Kelvor/Tivalde/Lark/",
            "LocalAppData/Kelvor/Tivalde/Lark/settings.json",
        }),
        .trash = {
            "Documents/Tivalde/Lark Beta/Database/history-1.bak",
            "Documents/Tivalde/Lark Beta/Database/Preferences.db-wal",
        },
    });

    // Kept data: a journal, WAL or shared memory beside its database stays with it; a backup, and
    // the companions of a database that is gone, go to the trash.
    cases.push_back({
        .name = "kept_databases_keep_their_journal_wal_and_shm",
        .initial = with_bare({
            "Documents/Tivalde/Summit Beta/Database/user-1.db",
            "Documents/Tivalde/Summit Beta/Database/user-1.db-wal",
            "Documents/Tivalde/Summit Beta/Database/user-1.db-shm",
            "Documents/Tivalde/Summit Beta/Database/user-1.bak",
            "Documents/Tivalde/Summit Beta/Database/metacache-1.db-wal",
            "Documents/Tivalde/Summit Beta/Database/Preferences.json",
            "Documents/Tivalde/Summit Beta/Database/Preferences.db",
            "Documents/Tivalde/Summit Beta/Database/Preferences.db-journal",
        }),
        .runs = {{
            .answers = {ok, no, yes, ok},
            .out_lines = {
                "Force delete file: {Documents}Tivalde\\Summit Beta\\Database\\metacache-1.db-wal",
                "Force delete file: {Documents}Tivalde\\Summit Beta\\Database\\user-1.bak",
                move_settings,
                move_user_db,
            },
            .boxes = {welcome, lark_question, summit_question, summary},
            .summary = {u"Old Tivalde Summit Beta leftovers cleaned up"},
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Summit Beta/",
            "Documents/Tivalde/Summit Beta/Database/",
            "Documents/Tivalde/Summit Beta/Database/user-1.db",
            "Documents/Tivalde/Summit Beta/Database/user-1.db-wal",
            "Documents/Tivalde/Summit Beta/Database/user-1.db-shm",
            "Documents/Tivalde/Summit Beta/Database/Preferences.json",
            "Documents/Tivalde/Summit Beta/Database/Preferences.db",
            "Documents/Tivalde/Summit Beta/Database/Preferences.db-journal",
        }),
        .trash = {
            "Documents/Tivalde/Summit Beta/Database/metacache-1.db-wal",
            "Documents/Tivalde/Summit Beta/Database/user-1.bak",
        },
    });

    cases.push_back({
        .name = "sound_banks_of_every_edition_go_to_the_common_folder",
        .initial = with_bare({
            "Documents/Tivalde/Lark/Sound Banks/Kick.wav",
            "Documents/Tivalde/Lark Beta/Sound Banks/.meta",
            "Documents/Tivalde/Summit/Sound Banks/",
            "Documents/Tivalde/Common/Sound Banks/Pad.wav",
            "Documents/Tivalde/Sound Banks/Existing.wav",
        }),
        .runs = {{
            .answers = {ok, no, no, yes, ok},
            .out_lines = {
                "Move, because non-empty: {Documents}Tivalde\\Lark\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                "Delete dir, because empty: {Documents}Tivalde\\Lark\\Sound Banks",
                "Move, because non-empty: {Documents}Tivalde\\Lark Beta\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                "Delete dir, because empty: {Documents}Tivalde\\Lark Beta\\Sound Banks",
                "Delete dir, because empty: {Documents}Tivalde\\Summit\\Sound Banks",
                "Move, because non-empty: {Documents}Tivalde\\Common\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                "Delete dir, because empty: {Documents}Tivalde\\Common\\Sound Banks",
                move_settings,
                move_user_db,
                "Delete dir, because empty: {Documents}Tivalde\\Common",
                "Delete dir, because empty: {Documents}Tivalde\\Lark Beta",
            },
            .boxes = {welcome, lark_question, summit_question, sound_bank_question, summary},
            .summary = {
                u"Empty Tivalde documents folders removed",
                u"Old Common Sound Banks moved",
                u"Tivalde Lark Beta Sound Banks moved",
                u"Tivalde Lark Sound Banks moved",
            },
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Lark/",
            "Documents/Tivalde/Summit/",
            "Documents/Tivalde/Sound Banks/",
            "Documents/Tivalde/Sound Banks/Existing.wav",
            "Documents/Tivalde/Sound Banks/Kick.wav < Documents/Tivalde/Lark/Sound Banks/Kick.wav",
            "Documents/Tivalde/Sound Banks/.meta < Documents/Tivalde/Lark Beta/Sound Banks/.meta",
            "Documents/Tivalde/Sound Banks/Pad.wav < Documents/Tivalde/Common/Sound Banks/Pad.wav",
        }),
        .trash = {
            "Documents/Tivalde/Lark/Sound Banks",
            "Documents/Tivalde/Lark Beta/Sound Banks",
            "Documents/Tivalde/Summit/Sound Banks",
            "Documents/Tivalde/Common/Sound Banks",
            "Documents/Tivalde/Common",
            "Documents/Tivalde/Lark Beta",
        },
    });

    // The most ordinary first run: one bank in each old folder and no common folder yet. The
    // common folder is made before the first move, so no shell takes it for a file's new name.
    cases.push_back({
        .name = "single_banks_arrive_in_a_common_folder_made_for_them",
        .initial = with_bare({
            "Documents/Tivalde/Lark/Sound Banks/Kick.wav",
            "Documents/Tivalde/Summit/Sound Banks/Pad.wav",
        }),
        .runs = {{
            .answers = {ok, yes, yes, yes, ok},
            .out_lines = {
                "Move, because non-empty: {Documents}Tivalde\\Lark\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                "Delete dir, because empty: {Documents}Tivalde\\Lark\\Sound Banks",
                "Move, because non-empty: {Documents}Tivalde\\Summit\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                "Delete dir, because empty: {Documents}Tivalde\\Summit\\Sound Banks",
                move_settings,
                move_user_db,
            },
            .boxes = {welcome, lark_question, summit_question, sound_bank_question, summary},
            .summary = {u"Tivalde Lark Sound Banks moved", u"Tivalde Summit Sound Banks moved"},
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Lark/",
            "Documents/Tivalde/Summit/",
            "Documents/Tivalde/Sound Banks/",
            "Documents/Tivalde/Sound Banks/Kick.wav < Documents/Tivalde/Lark/Sound Banks/Kick.wav",
            "Documents/Tivalde/Sound Banks/Pad.wav < Documents/Tivalde/Summit/Sound Banks/Pad.wav",
        }),
        .trash = {"Documents/Tivalde/Lark/Sound Banks", "Documents/Tivalde/Summit/Sound Banks"},
    });

    // A file stands where the common folder goes: nothing moves onto it or next to it, every
    // bank stays where it was, and no summary line claims a move.
    cases.push_back({
        .name = "a_file_named_like_the_common_folder_keeps_every_bank_in_place",
        .initial = with_bare({
            "Documents/Tivalde/Sound Banks",
            "Documents/Tivalde/Lark/Sound Banks/Kick.wav",
            "Documents/Tivalde/Common/Sound Banks/Pad.wav",
        }),
        .runs = {{
            .answers = {ok, no, no, yes, ok},
            .out_lines = {
                "Move, because non-empty: {Documents}Tivalde\\Lark\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                "Move, because non-empty: {Documents}Tivalde\\Common\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                move_settings,
                move_user_db,
            },
            .boxes = {welcome, lark_question, summit_question, sound_bank_question, summary},
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Sound Banks",
            "Documents/Tivalde/Lark/",
            "Documents/Tivalde/Lark/Sound Banks/",
            "Documents/Tivalde/Lark/Sound Banks/Kick.wav",
            "Documents/Tivalde/Common/",
            "Documents/Tivalde/Common/Sound Banks/",
            "Documents/Tivalde/Common/Sound Banks/Pad.wav",
        }),
    });

    cases.push_back({
        .name = "sound_bank_merge_takes_files_only_and_makes_the_target",
        .initial = with_bare({
            "Documents/Tivalde/Lark/Sound Banks/Kick.wav",
            "Documents/Tivalde/Lark/Sound Banks/.meta",
            "Documents/Tivalde/Lark/Sound Banks/noext",
            "Documents/Tivalde/Lark Beta/Sound Banks/Snare.wav",
            "Documents/Tivalde/Lark Beta/Sound Banks/Kit/a.wav",
        }),
        .runs = {{
            .answers = {ok, no, no, yes, ok},
            .out_lines = {
                "Move, because non-empty: {Documents}Tivalde\\Lark\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                "Delete dir, because empty: {Documents}Tivalde\\Lark\\Sound Banks",
                "Move, because non-empty: {Documents}Tivalde\\Lark Beta\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                move_settings,
                move_user_db,
            },
            .boxes = {welcome, lark_question, summit_question, sound_bank_question, summary},
            .summary = {u"Tivalde Lark Beta Sound Banks moved", u"Tivalde Lark Sound Banks moved"},
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Lark/",
            "Documents/Tivalde/Lark Beta/",
            "Documents/Tivalde/Lark Beta/Sound Banks/",
            "Documents/Tivalde/Lark Beta/Sound Banks/Kit/",
            "Documents/Tivalde/Lark Beta/Sound Banks/Kit/a.wav",
            "Documents/Tivalde/Sound Banks/",
            "Documents/Tivalde/Sound Banks/Kick.wav < Documents/Tivalde/Lark/Sound Banks/Kick.wav",
            "Documents/Tivalde/Sound Banks/.meta < Documents/Tivalde/Lark/Sound Banks/.meta",
            "Documents/Tivalde/Sound Banks/noext < Documents/Tivalde/Lark/Sound Banks/noext",
            "Documents/Tivalde/Sound Banks/Snare.wav < Documents/Tivalde/Lark Beta/Sound Banks/Snare.wav",
        }),
        .trash = {"Documents/Tivalde/Lark/Sound Banks"},
        .differs_under_wine = "Wine 8 aborts a files-only move of several files and moves folders along",
    });

    cases.push_back({
        .name = "sound_banks_declined_empty_ones_still_go",
        .initial = with_bare({
            "Documents/Tivalde/Lark/Sound Banks/Kick.wav",
            "Documents/Tivalde/Summit Beta/Sound Banks/",
            "Documents/Tivalde/Common/Sound Banks/",
        }),
        .runs = {{
            .answers = {ok, yes, no, no, ok},
            .out_lines = {
                "Delete dir, because empty: {Documents}Tivalde\\Summit Beta\\Sound Banks",
                "Delete dir, because empty: {Documents}Tivalde\\Common\\Sound Banks",
                move_settings,
                move_user_db,
                "Delete dir, because empty: {Documents}Tivalde\\Common",
                "Delete dir, because empty: {Documents}Tivalde\\Summit Beta",
            },
            .boxes = {welcome, lark_question, summit_question, sound_bank_question, summary},
            .summary = {u"Empty Sound Bank folders removed", u"Empty Tivalde documents folders removed"},
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Lark/",
            "Documents/Tivalde/Lark/Sound Banks/",
            "Documents/Tivalde/Lark/Sound Banks/Kick.wav",
        }),
        .trash = {
            "Documents/Tivalde/Summit Beta/Sound Banks",
            "Documents/Tivalde/Common/Sound Banks",
            "Documents/Tivalde/Common",
            "Documents/Tivalde/Summit Beta",
        },
    });

    cases.push_back({
        .name = "kept_edition_holds_back_the_old_common_folder",
        .initial = with_bare({
            "Documents/Tivalde/Lark/Sound Banks/Kick.wav",
            "Documents/Tivalde/Common/Sound Banks/Pad.wav",
            "Documents/Tivalde/Sound Banks/",
        }),
        .runs = {{
            .answers = {ok, yes, no, yes, ok},
            .out_lines = {
                "Move, because non-empty: {Documents}Tivalde\\Lark\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                "Delete dir, because empty: {Documents}Tivalde\\Lark\\Sound Banks",
                move_settings,
                move_user_db,
            },
            .boxes = {welcome, lark_question, summit_question, sound_bank_question, summary},
            .summary = {u"Tivalde Lark Sound Banks moved"},
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Common/",
            "Documents/Tivalde/Common/Sound Banks/",
            "Documents/Tivalde/Common/Sound Banks/Pad.wav",
            "Documents/Tivalde/Lark/",
            "Documents/Tivalde/Sound Banks/",
            "Documents/Tivalde/Sound Banks/Kick.wav < Documents/Tivalde/Lark/Sound Banks/Kick.wav",
        }),
        .trash = {"Documents/Tivalde/Lark/Sound Banks"},
    });

    cases.push_back({
        .name = "summit_companions_go_before_its_database_folder_is_tested",
        .initial = with_bare({
            "Documents/Tivalde/Summit Beta/Database/history-1.db-journal",
            "Documents/Tivalde/Summit Beta/Database/user-1.db-wal",
            "Documents/Tivalde/Summit Beta/Database/Preferences.bak",
            "Documents/Tivalde/Summit Beta/Cropped Audio/",
            "Documents/Tivalde/Summit Beta/Recorded Audio/take.wav",
        }),
        .runs = {{
            .answers = {ok, no, yes, ok},
            .out_lines = {
                "Force delete file: {Documents}Tivalde\\Summit Beta\\Database\\history-1.db-journal",
                "Force delete file: {Documents}Tivalde\\Summit Beta\\Database\\user-1.db-wal",
                "Force delete file: {Documents}Tivalde\\Summit Beta\\Database\\Preferences.bak",
                "Delete dir, because empty: {Documents}Tivalde\\Summit Beta\\Cropped Audio",
                "Delete dir, because empty: {Documents}Tivalde\\Summit Beta\\Database",
                move_settings,
                move_user_db,
            },
            .boxes = {welcome, lark_question, summit_question, summary},
            .summary = {
                u"Old Tivalde Summit Beta document folders cleaned up",
                u"Old Tivalde Summit Beta leftovers cleaned up",
            },
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Summit Beta/",
            "Documents/Tivalde/Summit Beta/Recorded Audio/",
            "Documents/Tivalde/Summit Beta/Recorded Audio/take.wav",
        }),
        .trash = {
            "Documents/Tivalde/Summit Beta/Database/history-1.db-journal",
            "Documents/Tivalde/Summit Beta/Database/user-1.db-wal",
            "Documents/Tivalde/Summit Beta/Database/Preferences.bak",
            "Documents/Tivalde/Summit Beta/Cropped Audio",
            "Documents/Tivalde/Summit Beta/Database",
        },
    });

    cases.push_back({
        .name = "lark_leftovers_then_the_sweep_from_the_inside_out",
        .initial = with_bare({
            "Documents/Tivalde/Lark Beta/Database/history-1.db-shm",
            "Documents/Tivalde/Lark Beta/Database/user-1.bak",
        }),
        .runs = {{
            .answers = {ok, yes, no, ok},
            .out_lines = {
                "Force delete file: {Documents}Tivalde\\Lark Beta\\Database\\history-1.db-shm",
                "Force delete file: {Documents}Tivalde\\Lark Beta\\Database\\user-1.bak",
                move_settings,
                move_user_db,
                "Delete dir, because empty: {Documents}Tivalde\\Lark Beta\\Database",
                "Delete dir, because empty: {Documents}Tivalde\\Lark Beta",
                "Delete dir, because empty: {Documents}Tivalde",
            },
            .boxes = {welcome, lark_question, summit_question, summary},
            .summary = {
                u"Empty Tivalde documents folders removed",
                u"Empty database folders removed",
                u"Old Tivalde Lark Beta leftovers cleaned up",
            },
            .exit_code = 0,
        }},
        .final_tree = with_bare({}),
        .trash = {
            "Documents/Tivalde/Lark Beta/Database/history-1.db-shm",
            "Documents/Tivalde/Lark Beta/Database/user-1.bak",
            "Documents/Tivalde/Lark Beta/Database",
            "Documents/Tivalde/Lark Beta",
            "Documents/Tivalde",
        },
    });

    cases.push_back({
        .name = "first_beta_files_and_database_companions_move_before_0_9_goes",
        .initial = with_bare({
            "Documents/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json",
            "Documents/Tivalde Beta/Summit/0.9/user-1.db",
            "Documents/Tivalde Beta/Summit/0.9/user-1.db-journal",
            "Documents/Tivalde Beta/Summit/0.9/user-1.db-wal",
            "Documents/Tivalde Beta/Summit/0.9/other.dat",
            "Documents/Tivalde Beta/Summit/Cache/c.bin",
            "Documents/Tivalde/Summit Beta/Settings/0.9.4/",
            "Documents/Tivalde/Summit Beta/Databases/0.9/",
        }),
        .runs = {{
            .answers = {ok, no, no, ok},
            .out_lines = {
                move_settings,
                "Move: {Documents}Tivalde Beta\\Summit\\0.9\\user-1.db-journal -> " "{Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-journal",
                "Move: {Documents}Tivalde Beta\\Summit\\0.9\\user-1.db-wal -> " "{Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-wal",
                move_user_db,
                "Force delete dir: {Documents}Tivalde Beta\\Summit\\0.9",
                "Force delete dir: {Documents}Tivalde Beta\\Summit\\Cache",
                "Delete dir, because empty: {Documents}Tivalde Beta\\Summit",
                "Delete dir, because empty: {Documents}Tivalde Beta",
            },
            .boxes = {welcome, lark_question, summit_question, summary},
            .summary = {
                u"Empty Tivalde documents folders removed",
                u"Empty folders removed",
                u"First Summit Beta 0.9.4 cache removed",
                u"First Summit Beta 0.9.4 data removed",
                u"First Summit Beta 0.9.4 settings moved",
                u"First Summit Beta 0.9.4 user database moved",
            },
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Summit Beta/",
            "Documents/Tivalde/Summit Beta/Settings/",
            "Documents/Tivalde/Summit Beta/Settings/0.9.4/",
            "Documents/Tivalde/Summit Beta/Settings/0.9.4/settings-1.json < Documents/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json",
            "Documents/Tivalde/Summit Beta/Databases/",
            "Documents/Tivalde/Summit Beta/Databases/0.9/",
            "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db < Documents/Tivalde Beta/Summit/0.9/user-1.db",
            "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db-journal < Documents/Tivalde Beta/Summit/0.9/user-1.db-journal",
            "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db-wal < Documents/Tivalde Beta/Summit/0.9/user-1.db-wal",
        }),
        .trash = {
            "Documents/Tivalde Beta/Summit/0.9",
            "Documents/Tivalde Beta/Summit/Cache",
            "Documents/Tivalde Beta/Summit",
            "Documents/Tivalde Beta",
        },
    });

    // The database and its companions are one unit: anything at the target of one of them stops
    // it before anything moves, and the old folder goes to the trash with all of them inside.
    // Someone else's log; a folder where the journal should go (the journal would otherwise land
    // inside it, and the database arrive without it); a folder where the database should go (the
    // database would land inside it, its journal beside it).
    struct in_the_unit_s_way {
        const char* name;
        tree sources;
        std::string_view in_the_way;
        std::string_view line;
    };
    const in_the_unit_s_way in_the_way_cases[] = {
        {"a_file_at_a_companions_target_keeps_the_database_unit_together",
         {"Documents/Tivalde Beta/Summit/0.9/user-1.db", "Documents/Tivalde Beta/Summit/0.9/user-1.db-journal",
          "Documents/Tivalde Beta/Summit/0.9/user-1.db-wal"},
         "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db-wal",
         "  No move (exists): {Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-wal"},
        {"a_folder_at_a_companions_target_keeps_the_database_unit_together",
         {"Documents/Tivalde Beta/Summit/0.9/user-1.db", "Documents/Tivalde Beta/Summit/0.9/user-1.db-journal"},
         "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db-journal/",
         "  No move (exists): {Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-journal"},
        {"a_folder_at_the_databases_target_keeps_the_database_unit_together",
         {"Documents/Tivalde Beta/Summit/0.9/user-1.db", "Documents/Tivalde Beta/Summit/0.9/user-1.db-journal"},
         "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db/",
         "  No move (exists): {Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db"},
    };
    for (const in_the_unit_s_way& c : in_the_way_cases) {
        tree initial = with_bare({});
        initial.insert(initial.end(), c.sources.begin(), c.sources.end());
        initial.push_back(c.in_the_way);
        cases.push_back({
            .name = c.name,
            .initial = initial,
            .runs = {{
                .answers = {ok, no, no, ok},
                .out_lines = {
                    move_settings,
                    c.line,
                    "Force delete dir: {Documents}Tivalde Beta\\Summit\\0.9",
                    "Delete dir, because empty: {Documents}Tivalde Beta\\Summit",
                    "Delete dir, because empty: {Documents}Tivalde Beta",
                },
                .boxes = {welcome, lark_question, summit_question, summary},
                .summary = {
                    u"Empty Tivalde documents folders removed",
                    u"Empty folders removed",
                    u"First Summit Beta 0.9.4 data removed",
                },
                .exit_code = 0,
            }},
            .final_tree = with_bare({
                "Documents/Tivalde/",
                "Documents/Tivalde/Summit Beta/",
                "Documents/Tivalde/Summit Beta/Databases/",
                "Documents/Tivalde/Summit Beta/Databases/0.9/",
                c.in_the_way,
            }),
            .trash = {
                "Documents/Tivalde Beta/Summit/0.9",
                "Documents/Tivalde Beta/Summit",
                "Documents/Tivalde Beta",
            },
        });
    }

    // The database's own move fails (a full disk): the journal and the log it moved ahead go
    // back, the last one first, and the old folder goes to the trash with all three.
    cases.push_back({
        .name = "a_failed_database_move_brings_its_companions_back",
        .initial = with_bare({
            "Documents/Tivalde Beta/Summit/0.9/user-1.db",
            "Documents/Tivalde Beta/Summit/0.9/user-1.db-journal",
            "Documents/Tivalde Beta/Summit/0.9/user-1.db-wal",
            "Documents/Tivalde/Summit Beta/Databases/0.9/",
        }),
        .runs = {{
            .answers = {ok, no, no, ok},
            .out_lines = {
                move_settings,
                "Move: {Documents}Tivalde Beta\\Summit\\0.9\\user-1.db-journal -> " "{Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-journal",
                "Move: {Documents}Tivalde Beta\\Summit\\0.9\\user-1.db-wal -> " "{Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-wal",
                move_user_db,
                "Move: {Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-wal -> " "{Documents}Tivalde Beta\\Summit\\0.9\\user-1.db-wal",
                "Move: {Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-journal -> " "{Documents}Tivalde Beta\\Summit\\0.9\\user-1.db-journal",
                "Force delete dir: {Documents}Tivalde Beta\\Summit\\0.9",
                "Delete dir, because empty: {Documents}Tivalde Beta\\Summit",
                "Delete dir, because empty: {Documents}Tivalde Beta",
            },
            .boxes = {welcome, lark_question, summit_question, summary},
            .summary = {
                u"Empty Tivalde documents folders removed",
                u"Empty folders removed",
                u"First Summit Beta 0.9.4 data removed",
            },
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Summit Beta/",
            "Documents/Tivalde/Summit Beta/Databases/",
            "Documents/Tivalde/Summit Beta/Databases/0.9/",
        }),
        .trash = {
            "Documents/Tivalde Beta/Summit/0.9",
            "Documents/Tivalde Beta/Summit",
            "Documents/Tivalde Beta",
        },
        .full_disk_at_shell_calls = {4},
    });

    cases.push_back({
        .name = "first_beta_moves_make_their_target_folders",
        .initial = with_bare({
            "Documents/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json",
            "Documents/Tivalde Beta/Summit/0.9/user-1.db",
        }),
        .runs = {{
            .answers = {ok, no, no, ok},
            .out_lines = {
                move_settings,
                move_user_db,
                "Force delete dir: {Documents}Tivalde Beta\\Summit\\0.9",
                "Delete dir, because empty: {Documents}Tivalde Beta\\Summit",
                "Delete dir, because empty: {Documents}Tivalde Beta",
            },
            .boxes = {welcome, lark_question, summit_question, summary},
            .summary = {
                u"Empty Tivalde documents folders removed",
                u"Empty folders removed",
                u"First Summit Beta 0.9.4 data removed",
                u"First Summit Beta 0.9.4 settings moved",
                u"First Summit Beta 0.9.4 user database moved",
            },
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Summit Beta/",
            "Documents/Tivalde/Summit Beta/Settings/",
            "Documents/Tivalde/Summit Beta/Settings/0.9.4/",
            "Documents/Tivalde/Summit Beta/Settings/0.9.4/settings-1.json < Documents/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json",
            "Documents/Tivalde/Summit Beta/Databases/",
            "Documents/Tivalde/Summit Beta/Databases/0.9/",
            "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db < Documents/Tivalde Beta/Summit/0.9/user-1.db",
        }),
        .trash = {
            "Documents/Tivalde Beta/Summit/0.9",
            "Documents/Tivalde Beta/Summit",
            "Documents/Tivalde Beta",
        },
    });

    // The database with its log arrives in a folder made for it; the missing settings get none.
    cases.push_back({
        .name = "a_missing_source_makes_no_folder_the_database_unit_gets_one",
        .initial = with_bare({
            "Documents/Tivalde Beta/Summit/0.9/user-1.db",
            "Documents/Tivalde Beta/Summit/0.9/user-1.db-wal",
        }),
        .runs = {{
            .answers = {ok, no, no, ok},
            .out_lines = {
                move_settings,
                "Move: {Documents}Tivalde Beta\\Summit\\0.9\\user-1.db-wal -> " "{Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db-wal",
                move_user_db,
                "Force delete dir: {Documents}Tivalde Beta\\Summit\\0.9",
                "Delete dir, because empty: {Documents}Tivalde Beta\\Summit",
                "Delete dir, because empty: {Documents}Tivalde Beta",
            },
            .boxes = {welcome, lark_question, summit_question, summary},
            .summary = {
                u"Empty Tivalde documents folders removed",
                u"Empty folders removed",
                u"First Summit Beta 0.9.4 data removed",
                u"First Summit Beta 0.9.4 user database moved",
            },
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Summit Beta/",
            "Documents/Tivalde/Summit Beta/Databases/",
            "Documents/Tivalde/Summit Beta/Databases/0.9/",
            "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db < Documents/Tivalde Beta/Summit/0.9/user-1.db",
            "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db-wal < Documents/Tivalde Beta/Summit/0.9/user-1.db-wal",
        }),
        .trash = {
            "Documents/Tivalde Beta/Summit/0.9",
            "Documents/Tivalde Beta/Summit",
            "Documents/Tivalde Beta",
        },
    });

    cases.push_back({
        .name = "existing_new_files_keep_the_old_copies_for_the_trash",
        .initial = with_bare({
            "Documents/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json",
            "Documents/Tivalde Beta/Summit/0.9/user-1.db",
            "Documents/Tivalde/Summit Beta/Settings/0.9.4/settings-1.json",
            "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db",
        }),
        .runs = {{
            .answers = {ok, no, no, ok},
            .out_lines = {
                "Force delete dir: {Documents}Tivalde Beta\\Summit\\0.9",
                "Delete dir, because empty: {Documents}Tivalde Beta\\Summit",
                "Delete dir, because empty: {Documents}Tivalde Beta",
            },
            .boxes = {welcome, lark_question, summit_question, summary},
            .summary = {
                u"Empty Tivalde documents folders removed",
                u"Empty folders removed",
                u"First Summit Beta 0.9.4 data removed",
            },
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Summit Beta/",
            "Documents/Tivalde/Summit Beta/Settings/",
            "Documents/Tivalde/Summit Beta/Settings/0.9.4/",
            "Documents/Tivalde/Summit Beta/Settings/0.9.4/settings-1.json",
            "Documents/Tivalde/Summit Beta/Databases/",
            "Documents/Tivalde/Summit Beta/Databases/0.9/",
            "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db",
        }),
        .trash = {
            "Documents/Tivalde Beta/Summit/0.9",
            "Documents/Tivalde Beta/Summit",
            "Documents/Tivalde Beta",
        },
    });

    cases.push_back({
        .name = "folders_left_empty_late_go_in_a_second_run",
        .initial = with_bare({
            "LocalAppData/Kelvor/Tivalde/Crash Dumps/d1.dmp",
            "LocalAppData/Kelvor/Tivalde Alpha/x",
            "LocalAppData/Kelvor/Tivalde Beta/y",
        }),
        .runs = {
            {
                .answers = {ok, no, no, ok},
                .out_lines = {
                    "Force delete dir: {LocalAppData}Kelvor\\Tivalde\\Crash Dumps",
                    "Force delete dir: {LocalAppData}Kelvor\\Tivalde Alpha",
                    "Force delete dir: {LocalAppData}Kelvor\\Tivalde Beta",
                    move_settings,
                    move_user_db,
                },
                .boxes = {welcome, lark_question, summit_question, summary},
                .summary = {u"Obsolete folders removed", u"Old Tivalde Beta crash dumps removed"},
                .exit_code = 0,
            },
            {
                .answers = {ok, no, no, ok},
                .out_lines = {
                    "Delete dir, because empty: {LocalAppData}Kelvor\\Tivalde",
                    "Delete dir, because empty: {LocalAppData}Kelvor",
                    move_settings,
                    move_user_db,
                },
                .boxes = {welcome, lark_question, summit_question, summary},
                .summary = {u"Empty folders removed"},
                .exit_code = 0,
            },
        },
        .final_tree = with_bare({}),
        .trash = {
            "LocalAppData/Kelvor/Tivalde/Crash Dumps",
            "LocalAppData/Kelvor/Tivalde Alpha",
            "LocalAppData/Kelvor/Tivalde Beta",
            "LocalAppData/Kelvor/Tivalde",
            "LocalAppData/Kelvor",
        },
    });

    cases.push_back({
        .name = "content_that_is_not_the_plans_stays",
        .initial = with_bare({
            "Documents/Tivalde Alpha/notes.txt",
            "Documents/Tivalde/Sound Banks/",
            "Documents/Tivalde/Lark/",
            "Documents/Tivalde/Lark Beta/Database/sub/",
        }),
        .runs = {{
            .answers = {ok, yes, no, ok},
            .out_lines = {move_settings, move_user_db},
            .boxes = {welcome, lark_question, summit_question, summary},
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde Alpha/",
            "Documents/Tivalde Alpha/notes.txt",
            "Documents/Tivalde/",
            "Documents/Tivalde/Sound Banks/",
            "Documents/Tivalde/Lark/",
            "Documents/Tivalde/Lark Beta/",
            "Documents/Tivalde/Lark Beta/Database/",
            "Documents/Tivalde/Lark Beta/Database/sub/",
        }),
    });

    // A user folder with U+00E9 and U+0141: the disk sees the real names, the lines show 0xE9
    // and "?" for them.
    cases.push_back({
        .name = "non_ascii_user_folder",
        .user_folder = "Andr\xC3\xA9 \xC5\x81uk",
        .user_folder_shown = "Andr\xE9 ?uk",
        .initial = with_bare({
            "Documents/Tivalde/Lark Beta/Database/Caf\xC3\xA9.db",
            "Documents/Tivalde/Lark/Sound Banks/Kick \xC5\x81\xC3\xB3" "d\xC5\xBA.wav",
            "Documents/Tivalde/Sound Banks/",
        }),
        .runs = {{
            .answers = {ok, no, no, yes, ok},
            .out_lines = {
                "Force delete dir: {Documents}Tivalde\\Lark Beta\\Database",
                "Move, because non-empty: {Documents}Tivalde\\Lark\\Sound Banks -> {Documents}Tivalde\\Sound Banks",
                "Delete dir, because empty: {Documents}Tivalde\\Lark\\Sound Banks",
                move_settings,
                move_user_db,
                "Delete dir, because empty: {Documents}Tivalde\\Lark Beta",
            },
            .boxes = {welcome, lark_question, summit_question, sound_bank_question, summary},
            .summary = {
                u"Empty Tivalde documents folders removed",
                u"Old Tivalde Lark database removed",
                u"Tivalde Lark Sound Banks moved",
            },
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Lark/",
            "Documents/Tivalde/Sound Banks/",
            "Documents/Tivalde/Sound Banks/Kick \xC5\x81\xC3\xB3" "d\xC5\xBA.wav < "
            "Documents/Tivalde/Lark/Sound Banks/Kick \xC5\x81\xC3\xB3" "d\xC5\xBA.wav",
        }),
        .trash = {
            "Documents/Tivalde/Lark Beta/Database",
            "Documents/Tivalde/Lark/Sound Banks",
            "Documents/Tivalde/Lark Beta",
        },
    });

    // Documents cannot be resolved, and the current folder holds what a relative path would hit:
    // nothing there is probed or touched, and the steps below LocalAppData still run.
    cases.push_back({
        .name = "unresolved_documents_never_acts_relative_to_the_current_folder",
        .unresolved = {"FOLDERID_Documents"},
        .current_folder = "Documents",
        .initial = with_bare({
            "Documents/Tivalde/Lark Beta/Database/history-1.db",
            "Documents/Tivalde/Lark/Sound Banks/a.wav",
            "Documents/Tivalde Beta/Summit/0.9/user-1.db",
            "LocalAppData/Kelvor/Tivalde/Lark/x",
        }),
        .runs = {{
            .answers = {ok, no, no, ok},
            .out_lines = {
                "Force delete dir: {LocalAppData}Kelvor\\Tivalde\\Lark",
                "Delete dir, because empty: {LocalAppData}Kelvor\\Tivalde",
                "Delete dir, because empty: {LocalAppData}Kelvor",
            },
            .err_lines = {"Known path 'FOLDERID_Documents' could not be resolved, code -2147467259"},
            .boxes = {welcome, lark_question, summit_question, summary},
            .summary = {u"Empty folders removed", u"Old Tivalde Lark application data removed"},
            .exit_code = 0,
        }},
        .final_tree = with_bare({
            "Documents/Tivalde/",
            "Documents/Tivalde/Lark Beta/",
            "Documents/Tivalde/Lark Beta/Database/",
            "Documents/Tivalde/Lark Beta/Database/history-1.db",
            "Documents/Tivalde/Lark/",
            "Documents/Tivalde/Lark/Sound Banks/",
            "Documents/Tivalde/Lark/Sound Banks/a.wav",
            "Documents/Tivalde Beta/",
            "Documents/Tivalde Beta/Summit/",
            "Documents/Tivalde Beta/Summit/0.9/",
            "Documents/Tivalde Beta/Summit/0.9/user-1.db",
        }),
        .trash = {"LocalAppData/Kelvor/Tivalde/Lark", "LocalAppData/Kelvor/Tivalde", "LocalAppData/Kelvor"},
    });

    return cases;
}

}  // namespace

// The type is compared as one number with what the recorded box was given, so a changed icon or
// set of buttons fails a case even when the text is right. A change to a box in the program has to
// be followed here once, not in each case.
box_text text_of(box_kind kind) {
    switch (kind) {
        case welcome: return {expected::native_welcome_text(), 0x41};
        // An edition brings up its warning or its question, not both: the case with the two
        // programs installed expects the warnings, and the others expect questions.
        case lark_warning: return {lark_warning_text, 0x30};
        case lark_question: return {lark_question_text, 0x13};
        case summit_warning: return {summit_warning_text, 0x30};
        case summit_question: return {summit_question_text, 0x13};
        // Comes after both editions' boxes. Banks below a Documents folder that cannot be resolved
        // do not bring it up.
        case sound_bank_question: return {sound_bank_question_text, 0x13};
        // The runner builds a summary's text from the run's own summary list, so of this pair it
        // uses the type alone.
        case summary: return {u"", 0x40};
    }
    // Reached for a value the switch does not name; without this return the function would end
    // without a result.
    return {u"", 0};
}

const std::vector<scenario_case>& scenario_cases() {
    // Built at the first call and kept to the end of the program, so the returned reference stays
    // valid and later calls build nothing.
    static const std::vector<scenario_case> cases = make_cases();
    return cases;
}

}  // namespace scenario
