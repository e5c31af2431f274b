// The six compound operations through the recording table: the lines they write and the shell
// calls they make, in order, and the existence and emptiness tests each one runs (one attribute
// query per test, a file test only after the folder test said no, the emptiness test only on
// an existing folder: the order in which the operations ask is theirs to keep).
#include <gtest/gtest.h>

#include <map>

#include "fileops/compound_ops.h"
#include "tests/support/recording_platform.h"

namespace {

using events = std::vector<std::string>;

// The queries, lines and shell calls, in order.
events calls() { return rec::events_without({"alpha", "free", "folder"}); }
// The lines and shell calls, in order.
events actions() { return rec::events_without({"alpha", "free", "folder", "attrs", "empty?"}); }

// A folder needs both entries: the attributes answer the folder test, and the emptiness entry
// answers the query that follows it, with 1 for empty and 0 for holding something.
void present_folder(const std::u16string& path, bool empty) {
    rec::the_script().attributes[path] = FILE_ATTRIBUTE_DIRECTORY;
    rec::the_script().empty_folders[path] = empty ? 1 : 0;
}
void present_file(const std::u16string& path) {
    rec::the_script().attributes[path] = FILE_ATTRIBUTE_ARCHIVE;
}

// What is on the scripted disk before an operation runs.
struct scripted_disk {
    std::vector<std::u16string> files = {};
    std::vector<std::u16string> empty_folders = {};
    std::vector<std::u16string> full_folders = {};
    std::map<int, rec::shell_answer> shell = {};  // by shell call number; unlisted: success
};

// Call this after the case has opened its rec::scope. It replaces the whole table of shell
// answers, so single answers must be set after it, not before. A path listed both as an empty and
// as a full folder ends up full, because the full ones are written last.
void script(const scripted_disk& disk) {
    for (const std::u16string& f : disk.files) present_file(f);
    for (const std::u16string& f : disk.empty_folders) present_folder(f, true);
    for (const std::u16string& f : disk.full_folders) present_folder(f, false);
    rec::the_script().shell_answers = disk.shell;
}

// Two ways for a shell call to fail: this one has an error code alone, the next also sets the
// abort flag. The operations must answer false to both.
const rec::shell_answer access_denied = {5, false};
const rec::shell_answer cancelled = {1223, true};

// Each row scripts a disk, runs the operation once and compares the whole sequence of events, so
// an extra query fails the test just as a missing shell call does. For C:\D\gone the folder test
// and then the file test each cost one query, both find nothing, and the operation ends with false
// and no line.
TEST(ForceDelete, FolderOrFileIsAnnouncedThenRecycledAndNothingThereIsLeftAlone) {
    struct force_delete_case {
        const char* what;
        std::u16string path;
        scripted_disk disk;
        bool result;
        events calls;
    };
    // In the trailing separator row the folder is scripted without the separator. The operation
    // finds it only if it trims the path for the query, while the line and the shell call must
    // still carry the path as the caller gave it. In the failing rows the line is expected all the
    // same, since it is written before the shell is asked.
    const force_delete_case cases[] = {
        {"missing: no line, no shell", u"C:\\D\\gone", {}, false, {"attrs C:\\D\\gone", "attrs C:\\D\\gone"}},
        {"a folder", u"C:\\D\\Database", {.full_folders = {u"C:\\D\\Database"}}, true,
         {"attrs C:\\D\\Database", "out: Force delete dir: C:\\D\\Database", "shell FO_DELETE C:\\D\\Database"}},
        {"a file, asked for after the folder test said no", u"C:\\D\\Database", {.files = {u"C:\\D\\Database"}},
         true,
         {"attrs C:\\D\\Database", "attrs C:\\D\\Database", "out: Force delete file: C:\\D\\Database",
          "shell FO_DELETE C:\\D\\Database"}},
        {"a trailing separator: found, and kept in the line and the shell call", u"C:\\D\\Database\\",
         {.full_folders = {u"C:\\D\\Database"}}, true,
         {"attrs C:\\D\\Database", "out: Force delete dir: C:\\D\\Database\\", "shell FO_DELETE C:\\D\\Database\\"}},
        {"the shell fails: the line stays, the result is false", u"C:\\f",
         {.files = {u"C:\\f"}, .shell = {{1, access_denied}}}, false,
         {"attrs C:\\f", "attrs C:\\f", "out: Force delete file: C:\\f", "shell FO_DELETE C:\\f"}},
        {"the shell reports an abort", u"C:\\f", {.files = {u"C:\\f"}, .shell = {{1, cancelled}}}, false,
         {"attrs C:\\f", "attrs C:\\f", "out: Force delete file: C:\\f", "shell FO_DELETE C:\\f"}},
    };
    for (const force_delete_case& c : cases) {
        rec::scope recording;
        script(c.disk);
        EXPECT_EQ(force_delete(c.path), c.result) << c.what;
        EXPECT_EQ(calls(), c.calls) << c.what;
    }
}

// A database that is still there keeps its journal, WAL and shared-memory files: they are part
// of it. Only its backup goes. With the database gone, all four companions go.
TEST(ForceDeleteSidecars, CompanionsGoInOrderButALiveDatabaseKeepsItsJournalWalAndShm) {
    // The file named by the caller decides which names are derived. For history-1.db the three
    // live companions append to the full name, as in history-1.db-wal, while the backup replaces
    // the extension and is history-1.bak. For Preferences.json the stem is kept and the database
    // is Preferences.db.
    struct sidecar_case {
        const char* what;
        std::u16string file;
        std::vector<std::u16string> present;  // below C:\D
        std::vector<std::u16string> folders;  // below C:\D, existing as folders
        bool result;
        events actions;
        // Names that must not turn up in any event, so a kept companion is not even asked about.
        // Comparing the actions alone would miss this, because actions() filters the queries out.
        std::vector<std::string> never_queried;  // below C:\D
    };
    const std::vector<std::u16string> all_of_history = {
        u"history-1.db-journal", u"history-1.db-shm", u"history-1.db-wal", u"history-1.bak"};
    // Takes the list by value, so all_of_history stays as it is for the other rows.
    auto with = [](std::vector<std::u16string> names, std::u16string more) {
        names.push_back(std::move(more));
        return names;
    };
    // The result tells whether something was recycled, not whether the database is gone: a live
    // database with a backup gives true, and one without a backup gives false. A folder bearing
    // the database's name counts as no database, so its WAL goes.
    const sidecar_case cases[] = {
        {"database gone: all four, in order", u"history-1.db", all_of_history, {}, true,
         {"out: Force delete file: C:\\D\\history-1.db-journal", "shell FO_DELETE C:\\D\\history-1.db-journal",
          "out: Force delete file: C:\\D\\history-1.db-shm", "shell FO_DELETE C:\\D\\history-1.db-shm",
          "out: Force delete file: C:\\D\\history-1.db-wal", "shell FO_DELETE C:\\D\\history-1.db-wal",
          "out: Force delete file: C:\\D\\history-1.bak", "shell FO_DELETE C:\\D\\history-1.bak"},
         {}},
        {"database there: only the backup", u"history-1.db", with(all_of_history, u"history-1.db"), {}, true,
         {"out: Force delete file: C:\\D\\history-1.bak", "shell FO_DELETE C:\\D\\history-1.bak"},
         {"history-1.db-journal", "history-1.db-shm", "history-1.db-wal"}},
        {"database there, no backup: nothing", u"history-1.db",
         {u"history-1.db", u"history-1.db-wal", u"history-1.db-shm"}, {}, false, {},
         {"history-1.db-journal", "history-1.db-shm", "history-1.db-wal"}},
        {"a folder named like the database is no database", u"history-1.db", {u"history-1.db-wal"},
         {u"history-1.db"}, true,
         {"out: Force delete file: C:\\D\\history-1.db-wal", "shell FO_DELETE C:\\D\\history-1.db-wal"}, {}},
        {"preferences: its database is Preferences.db", u"Preferences.json",
         {u"Preferences.json", u"Preferences.db", u"Preferences.db-wal", u"Preferences.bak"}, {}, true,
         {"out: Force delete file: C:\\D\\Preferences.bak", "shell FO_DELETE C:\\D\\Preferences.bak"},
         {"Preferences.db-journal", "Preferences.db-shm", "Preferences.db-wal"}},
        {"preferences without Preferences.db: all four", u"Preferences.json",
         {u"Preferences.json", u"Preferences.db-journal", u"Preferences.db-wal"}, {}, true,
         {"out: Force delete file: C:\\D\\Preferences.db-journal", "shell FO_DELETE C:\\D\\Preferences.db-journal",
          "out: Force delete file: C:\\D\\Preferences.db-wal", "shell FO_DELETE C:\\D\\Preferences.db-wal"},
         {}},
        {"none present: no line, no shell", u"Preferences.json", {u"Preferences.json"}, {}, false, {}, {}},
    };
    for (const sidecar_case& c : cases) {
        rec::scope recording;
        for (const std::u16string& name : c.present) present_file(u"C:\\D\\" + name);
        for (const std::u16string& name : c.folders) present_folder(u"C:\\D\\" + name, false);
        EXPECT_EQ(force_delete_sidecars(u"C:\\D\\" + c.file), c.result) << c.what;
        EXPECT_EQ(actions(), c.actions) << c.what;
        // This is a substring search, but the database's own query cannot trip it: "attrs
        // C:\D\history-1.db" is shorter than the companion names and so contains none of them.
        for (const std::string& name : c.never_queried)
            for (const std::string& e : rec::events())
                EXPECT_EQ(e.find("C:\\D\\" + name), std::string::npos) << c.what << ": " << e;
        // Both conditions are needed. The named file may well be queried, so only shell events
        // count, and "shell FO_DELETE C:\D\history-1.db-wal" passes because it does not end with
        // history-1.db.
        for (const std::string& e : rec::events())
            EXPECT_FALSE(e.ends_with(utf8(u"C:\\D\\" + c.file)) && e.rfind("shell", 0) == 0)
                << c.what << ": the named file itself is never removed";
    }
}

// The database's companions go only where its query says it is not there; a query that failed
// for another reason keeps them, as a database that is there does.
TEST(ForceDeleteSidecars, ADatabaseWhoseQueryFailsKeepsItsCompanions) {
    const events backup_only = {"out: Force delete file: C:\\D\\user-1.bak", "shell FO_DELETE C:\\D\\user-1.bak"};
    const events all_four = {
        "out: Force delete file: C:\\D\\user-1.db-journal", "shell FO_DELETE C:\\D\\user-1.db-journal",
        "out: Force delete file: C:\\D\\user-1.db-shm",     "shell FO_DELETE C:\\D\\user-1.db-shm",
        "out: Force delete file: C:\\D\\user-1.db-wal",     "shell FO_DELETE C:\\D\\user-1.db-wal",
        "out: Force delete file: C:\\D\\user-1.bak",        "shell FO_DELETE C:\\D\\user-1.bak"};
    // The rows point at the two lists above, which must outlive the loop. Only the two "not found"
    // errors prove that the database is gone; under the other codes it may still exist, and
    // deleting its WAL could lose data that has not reached the database yet.
    const std::pair<DWORD, const events*> cases[] = {
        {ERROR_FILE_NOT_FOUND, &all_four},
        {ERROR_PATH_NOT_FOUND, &all_four},
        {5, &backup_only},     // access denied
        {21, &backup_only},    // device not ready
        {1117, &backup_only},  // I/O device error
    };
    for (const auto& [error, expected] : cases) {
        rec::scope recording;
        // All four companions exist in every row, so the error code of the database's query is the
        // only thing that can change the outcome. The backup goes either way, which is why the
        // result is true in each row.
        for (const char16_t* name : {u"user-1.db-journal", u"user-1.db-shm", u"user-1.db-wal", u"user-1.bak"})
            present_file(std::u16string(u"C:\\D\\") + name);
        rec::the_script().attribute_errors[u"C:\\D\\user-1.db"] = error;
        EXPECT_TRUE(force_delete_sidecars(u"C:\\D\\user-1.db")) << error;
        EXPECT_EQ(actions(), *expected) << error;
    }
    rec::scope recording;
    present_file(u"C:\\D\\user-1.db-wal");
    // Call 1 is the first one made, so this also pins the order: the database has to be queried
    // before its companions. No backup is present here, so nothing at all is recycled and the
    // result is false.
    rec::the_script().fail_calls = {1};  // the database's query
    EXPECT_FALSE(force_delete_sidecars(u"C:\\D\\user-1.db"));
    EXPECT_EQ(actions(), events{}) << "a faulted query of the database keeps its WAL";
}

// The answers are numbered by shell call, not by companion. The journal makes call 1 and succeeds;
// the shm file is absent and makes no call, so the WAL makes call 2 and fails. One success is
// enough for true.
TEST(ForceDeleteSidecars, OneRecycledCompanionIsEnoughEvenWhenAnotherFails) {
    rec::scope recording;
    present_file(u"C:\\D\\user-1.db-journal");
    present_file(u"C:\\D\\user-1.db-wal");
    rec::the_script().shell_answers[1] = {0, false};
    rec::the_script().shell_answers[2] = {5, false};
    EXPECT_TRUE(force_delete_sidecars(u"C:\\D\\user-1.db"));
    // Two calls show that the first success does not end the run: the remaining companions are
    // still tried.
    EXPECT_EQ(rec::shell_calls().size(), 2u);
}

// A path that is not a folder counts as "empty or missing", and that includes an ordinary file.
TEST(IsEmptyOrMissing, MissingFileEmptyAndNonEmpty) {
    struct emptiness_case {
        DWORD attributes;
        BOOL empty;
        bool answer;
        events calls;
    };
    // The first two rows script the emptiness answer as 0, not empty, and still expect true. The
    // answer must therefore come from the attributes alone, and the event lists confirm that no
    // emptiness query was made.
    const emptiness_case cases[] = {
        {INVALID_FILE_ATTRIBUTES, 0, true, {"attrs C:\\S"}},
        {FILE_ATTRIBUTE_ARCHIVE, 0, true, {"attrs C:\\S"}},
        {FILE_ATTRIBUTE_DIRECTORY, 1, true, {"attrs C:\\S", "empty? C:\\S"}},
        {FILE_ATTRIBUTE_DIRECTORY, 0, false, {"attrs C:\\S", "empty? C:\\S"}},
    };
    for (const emptiness_case& c : cases) {
        rec::scope recording;
        rec::the_script().attributes[u"C:\\S"] = c.attributes;
        rec::the_script().empty_folders[u"C:\\S"] = c.empty;
        EXPECT_EQ(is_empty_or_missing(u"C:\\S"), c.answer);
        EXPECT_EQ(calls(), c.calls);
    }
}

// False covers several outcomes: nothing there, a file, a folder that holds something, and a shell
// call that failed. Only the last of these has written a line, because the line comes before the
// call.
TEST(DeleteDirIfEmpty, OnlyAnExistingEmptyFolderIsRecycled) {
    struct delete_case {
        const char* what;
        scripted_disk disk;
        bool result;
        events calls;
    };
    const delete_case cases[] = {
        {"holding anything, even an empty subfolder: stays", {.full_folders = {u"C:\\S"}}, false,
         {"attrs C:\\S", "empty? C:\\S"}},
        {"missing: not tested for emptiness", {}, false, {"attrs C:\\S"}},
        {"a file: not tested for emptiness", {.files = {u"C:\\S"}}, false, {"attrs C:\\S"}},
        {"empty", {.empty_folders = {u"C:\\S"}}, true,
         {"attrs C:\\S", "empty? C:\\S", "out: Delete dir, because empty: C:\\S", "shell FO_DELETE C:\\S"}},
        {"empty, but the shell fails", {.empty_folders = {u"C:\\S"}, .shell = {{1, access_denied}}}, false,
         {"attrs C:\\S", "empty? C:\\S", "out: Delete dir, because empty: C:\\S", "shell FO_DELETE C:\\S"}},
    };
    for (const delete_case& c : cases) {
        rec::scope recording;
        script(c.disk);
        EXPECT_EQ(delete_dir_if_empty(u"C:\\S"), c.result) << c.what;
        EXPECT_EQ(calls(), c.calls) << c.what;
    }
}

// The target folder is made before the move when nothing is there, so that no shell has to
// guess whether a missing target names a folder or the new name of a single file.
TEST(MoveContentsIfNonEmpty, MakesAMissingTargetFolderMovesTheFilesThenRecyclesAnEmptiedSource) {
    struct move_contents_case {
        const char* what;
        scripted_disk disk;
        // Whether the scripted move leaves the source empty. The recording moves no files, so the
        // row has to say what the disk looks like afterwards.
        bool move_empties_the_source;
        bool result;
        events calls;
        int folder_result = 0;  // what making the target folder answers
    };
    // The opening shared by the rows with a non-empty source: two queries about the source, the
    // line, and then one query about the target, which decides between making the folder, moving
    // into it and stopping.
    const events announced = {"attrs C:\\S", "empty? C:\\S", "out: Move, because non-empty: C:\\S -> C:\\T",
                              "attrs C:\\T"};
    // Appends to a copy of its first argument, so announced can be the start of several sequences.
    // Calls nest: the rows where making the folder fails put "mkdir C:\T" between announced and
    // source_stays.
    auto then = [](events first, const events& more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    };
    const events made_and_moved = then(announced, {"mkdir C:\\T", "shell FO_MOVE C:\\S\\*.* -> C:\\T"});
    const events moved_into_folder = then(announced, {"shell FO_MOVE C:\\S\\*.* -> C:\\T"});
    // The source is tested for emptiness again at the end, even after a move that failed or never
    // began. These two lists are the ways that second test can go for an existing source: it stays
    // because it holds something, or it is announced and recycled.
    const events source_stays = {"attrs C:\\S", "empty? C:\\S"};
    const events source_recycled = {"attrs C:\\S", "empty? C:\\S", "out: Delete dir, because empty: C:\\S",
                                    "shell FO_DELETE C:\\S"};
    // The result speaks of the move alone. With an empty source the first two events find nothing
    // to move, the next four test it again and recycle it, and the answer is still false. A
    // missing source is queried twice for the same reason, once before the move and once by the
    // final test. A source that stays because of its subfolders still gives true, since the move
    // itself succeeded.
    const move_contents_case cases[] = {
        {"missing source: nothing written", {}, false, false, {"attrs C:\\S", "attrs C:\\S"}},
        {"empty source: no move, recycled, still false", {.empty_folders = {u"C:\\S"}}, false, false,
         then({"attrs C:\\S", "empty? C:\\S"}, source_recycled)},
        {"no target yet: made, files moved, the emptied source goes", {.full_folders = {u"C:\\S"}}, true, true,
         then(made_and_moved, source_recycled)},
        {"target folder there: moved into it", {.full_folders = {u"C:\\S", u"C:\\T"}}, true, true,
         then(moved_into_folder, source_recycled)},
        {"subfolders left behind: the source stays", {.full_folders = {u"C:\\S"}}, false, true,
         then(made_and_moved, source_stays)},
        {"the move is cancelled: false, the source stays", {.full_folders = {u"C:\\S"}, .shell = {{1, cancelled}}},
         false, false, then(made_and_moved, source_stays)},
        {"the move fails: false, the source stays", {.full_folders = {u"C:\\S"}, .shell = {{1, access_denied}}},
         false, false, then(made_and_moved, source_stays)},
        {"a file at the target: nothing moves, the source stays",
         {.files = {u"C:\\T"}, .full_folders = {u"C:\\S"}}, false, false, then(announced, source_stays)},
        {"the target folder cannot be made: nothing moves", {.full_folders = {u"C:\\S"}}, false, false,
         then(announced, then({"mkdir C:\\T"}, source_stays)), 5},
        {"made by someone else meanwhile: nothing moves", {.full_folders = {u"C:\\S"}}, false, false,
         then(announced, then({"mkdir C:\\T"}, source_stays)), 183},
    };
    for (const move_contents_case& c : cases) {
        rec::scope recording;
        script(c.disk);
        rec::the_script().other_folder_result = c.folder_result;
        if (c.move_empties_the_source) {
            // The hook changes the script between the move and the second emptiness test. Without
            // it the source would still be reported as full and never be recycled. It reacts to
            // FO_MOVE alone, so a later delete call leaves the script untouched.
            rec::the_script().after_shell = [](const rec::shell_call& call) {
                if (call.wFunc == FO_MOVE) rec::the_script().empty_folders[u"C:\\S"] = 1;
            };
        }
        EXPECT_EQ(move_contents_if_non_empty(u"C:\\S", u"C:\\T"), c.result) << c.what;
        EXPECT_EQ(calls(), c.calls) << c.what;
        EXPECT_EQ(rec::err_bytes(), "") << c.what;
        for (const rec::shell_call& call : rec::shell_calls()) {
            if (call.wFunc == FO_MOVE) {
                // The shell reads these buffers as lists: one zero ends the path and a second ends
                // the list. Without the second it would read on into whatever follows. The
                // recorded events do not show the zeros, so the raw buffers are compared here.
                EXPECT_EQ(call.from, std::u16string(u"C:\\S\\*.*") + u'\0' + u'\0') << c.what;
                EXPECT_EQ(call.to, std::u16string(u"C:\\T") + u'\0' + u'\0') << c.what;
            }
        }
    }
}

// A target whose query fails for another reason than "not found" may hold anything: the folder
// is asked for, and only a folder made here lets the move go on.
TEST(MoveContentsIfNonEmpty, ATargetWhoseQueryFailsMovesOnlyIntoAFolderMadeForIt) {
    // With 0 the folder is made and the move runs; with 5 it is not and the shell is never called.
    // No hook empties the source, so it still counts as full afterwards and adds no delete call,
    // which makes the expected count exactly 1 or 0.
    for (const int folder_result : {0, 5}) {
        rec::scope recording;
        present_folder(u"C:\\S", false);
        rec::the_script().attribute_errors[u"C:\\T"] = 5;
        rec::the_script().other_folder_result = folder_result;
        EXPECT_EQ(move_contents_if_non_empty(u"C:\\S", u"C:\\T"), folder_result == 0);
        EXPECT_EQ(rec::shell_calls().size(), folder_result == 0 ? 1u : 0u);
    }
}

// The target is tested for a file only, so a folder with the same name lets the move through to
// the shell.
TEST(MoveUnlessTargetExists, OnlyAFileAtTheTargetStopsTheMoveAndOnlyWithoutOverwrite) {
    struct move_case {
        const char* what;
        scripted_disk disk;
        bool overwrite;
        bool result;
        events actions;
    };
    // Shared by the rows that reach the shell, whatever it answers. In the last row the shell
    // fails with code 2, so the line and the call are the same as for a success and only the
    // result differs.
    const events moved = {"out: Move: C:\\S\\a.json -> C:\\T\\a.json", "shell FO_MOVE C:\\S\\a.json -> C:\\T\\a.json"};
    const move_case cases[] = {
        {"a file at the target", {.files = {u"C:\\T\\a.json"}}, false, false,
         {"out:   No move (exists): C:\\T\\a.json"}},
        {"a file at the target, overwriting", {.files = {u"C:\\T\\a.json"}}, true, true, moved},
        {"nothing at the target", {}, false, true, moved},
        {"a folder at the target does not stop it", {.full_folders = {u"C:\\T\\a.json"}}, false, true, moved},
        {"the source is not tested: a missing one fails in the shell", {.shell = {{1, {2, false}}}}, false, false,
         moved},
    };
    for (const move_case& c : cases) {
        rec::scope recording;
        script(c.disk);
        EXPECT_EQ(move_unless_target_exists(u"C:\\S\\a.json", u"C:\\T\\a.json", c.overwrite), c.result) << c.what;
        EXPECT_EQ(actions(), c.actions) << c.what;
        // Looks through the unfiltered events, since actions() drops the "attrs" entries. Target
        // queries begin with "attrs C:\T" and cannot match.
        for (const std::string& e : rec::events()) EXPECT_EQ(e.find("attrs C:\\S"), std::string::npos) << c.what;
    }
}

}  // namespace
