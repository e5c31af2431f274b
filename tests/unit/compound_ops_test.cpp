#include <gtest/gtest.h>

#include "fileops/compound_ops.h"
#include "tests/support/recording_platform.h"

namespace {

using events = std::vector<std::string>;

events calls() { return rec::events_without({"alpha", "free", "folder"}); }
// The lines and shell calls, in order.
events actions() { return rec::events_without({"alpha", "free", "folder", "attrs", "empty?"}); }

void present_folder(const std::u16string& path, bool empty) {
    rec::the_script().attributes[path] = FILE_ATTRIBUTE_DIRECTORY;
    rec::the_script().empty_folders[path] = empty ? 1 : 0;
}
void present_file(const std::u16string& path) {
    rec::the_script().attributes[path] = FILE_ATTRIBUTE_ARCHIVE;
}

TEST(ForceDelete, MissingPathWritesNothingAndLeavesTheShellAlone) {
    rec::scope recording;
    EXPECT_FALSE(force_delete(u"C:\\D\\gone"));
    EXPECT_EQ(calls(), (events{"attrs C:\\D\\gone", "attrs C:\\D\\gone"}));
}

TEST(ForceDelete, FolderThenFileLines) {
    {
        rec::scope recording;
        present_folder(u"C:\\D\\Database", false);
        EXPECT_TRUE(force_delete(u"C:\\D\\Database"));
        EXPECT_EQ(calls(), (events{"attrs C:\\D\\Database", "out: Force delete dir: C:\\D\\Database",
                                   "shell FO_DELETE C:\\D\\Database"}));
    }
    {
        rec::scope recording;
        present_file(u"C:\\D\\Database");
        EXPECT_TRUE(force_delete(u"C:\\D\\Database"));
        EXPECT_EQ(calls(), (events{"attrs C:\\D\\Database", "attrs C:\\D\\Database",
                                   "out: Force delete file: C:\\D\\Database",
                                   "shell FO_DELETE C:\\D\\Database"}));
    }
}

TEST(ForceDelete, TrailingSeparatorIsFoundAndKeptInLineAndShell) {
    rec::scope recording;
    present_folder(u"C:\\D\\Database", false);
    EXPECT_TRUE(force_delete(u"C:\\D\\Database\\"));
    EXPECT_EQ(calls(), (events{"attrs C:\\D\\Database", "out: Force delete dir: C:\\D\\Database\\",
                               "shell FO_DELETE C:\\D\\Database\\"}));
}

TEST(ForceDelete, ShellFailureKeepsTheLineAndGivesFalse) {
    rec::scope recording;
    present_file(u"C:\\f");
    rec::the_script().shell_answers[1] = {5, false};
    EXPECT_FALSE(force_delete(u"C:\\f"));
    EXPECT_EQ(rec::out_bytes(), "Force delete file: C:\\f\n");
}

// A database that is still there keeps its journal, WAL and shared-memory files: they are part
// of it. Only its backup goes. With the database gone, all four companions go.
TEST(ForceDeleteSidecars, CompanionsGoInOrderButALiveDatabaseKeepsItsJournalWalAndShm) {
    struct sidecar_case {
        const char* what;
        std::u16string file;
        std::vector<std::u16string> present;  // below C:\D
        std::vector<std::u16string> folders;  // below C:\D, existing as folders
        bool result;
        events actions;
        std::vector<std::string> never_queried;  // below C:\D
    };
    const std::vector<std::u16string> all_of_history = {
        u"history-1.db-journal", u"history-1.db-shm", u"history-1.db-wal", u"history-1.bak"};
    auto with = [](std::vector<std::u16string> names, std::u16string more) {
        names.push_back(std::move(more));
        return names;
    };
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
        for (const std::string& name : c.never_queried)
            for (const std::string& e : rec::events())
                EXPECT_EQ(e.find("C:\\D\\" + name), std::string::npos) << c.what << ": " << e;
        for (const std::string& e : rec::events())
            EXPECT_FALSE(e.ends_with(rec::utf8(u"C:\\D\\" + c.file)) && e.rfind("shell", 0) == 0)
                << c.what << ": the named file itself is never removed";
    }
}

TEST(ForceDeleteSidecars, OneRecycledCompanionIsEnoughEvenWhenAnotherFails) {
    rec::scope recording;
    present_file(u"C:\\D\\user-1.db-journal");
    present_file(u"C:\\D\\user-1.db-wal");
    rec::the_script().shell_answers[1] = {0, false};
    rec::the_script().shell_answers[2] = {5, false};
    EXPECT_TRUE(force_delete_sidecars(u"C:\\D\\user-1.db"));
    EXPECT_EQ(rec::shell_calls().size(), 2u);
}

TEST(IsEmptyOrMissing, MissingFileEmptyAndNonEmpty) {
    struct emptiness_case {
        DWORD attributes;
        BOOL empty;
        bool answer;
        events calls;
    };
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

TEST(DeleteDirIfEmpty, OnlyAnExistingEmptyFolderIsRecycled) {
    {
        rec::scope recording;
        present_folder(u"C:\\S", false);  // e.g. holding only an empty subfolder
        EXPECT_FALSE(delete_dir_if_empty(u"C:\\S"));
        EXPECT_EQ(calls(), (events{"attrs C:\\S", "empty? C:\\S"}));
    }
    {
        rec::scope recording;
        EXPECT_FALSE(delete_dir_if_empty(u"C:\\S"));
        EXPECT_EQ(calls(), (events{"attrs C:\\S"}));
    }
    {
        rec::scope recording;
        present_folder(u"C:\\S", true);
        EXPECT_TRUE(delete_dir_if_empty(u"C:\\S"));
        EXPECT_EQ(calls(), (events{"attrs C:\\S", "empty? C:\\S",
                                   "out: Delete dir, because empty: C:\\S", "shell FO_DELETE C:\\S"}));
    }
}

TEST(MoveContentsIfNonEmpty, MissingSourceWritesNothing) {
    rec::scope recording;
    EXPECT_FALSE(move_contents_if_non_empty(u"C:\\S", u"C:\\T"));
    EXPECT_EQ(calls(), (events{"attrs C:\\S", "attrs C:\\S"}));
}

TEST(MoveContentsIfNonEmpty, EmptySourceIsRecycledWithoutAMoveAndStillFalse) {
    rec::scope recording;
    present_folder(u"C:\\S", true);
    EXPECT_FALSE(move_contents_if_non_empty(u"C:\\S", u"C:\\T"));
    EXPECT_EQ(calls(), (events{"attrs C:\\S", "empty? C:\\S", "attrs C:\\S", "empty? C:\\S",
                               "out: Delete dir, because empty: C:\\S", "shell FO_DELETE C:\\S"}));
}

TEST(MoveContentsIfNonEmpty, MovesTheFilesThenRecyclesTheSourceLeftEmpty) {
    rec::scope recording;
    present_folder(u"C:\\S", false);
    rec::the_script().after_shell = [](const rec::shell_call& call) {
        if (call.wFunc == FO_MOVE) rec::the_script().empty_folders[u"C:\\S"] = 1;
    };
    EXPECT_TRUE(move_contents_if_non_empty(u"C:\\S", u"C:\\T"));
    EXPECT_EQ(calls(), (events{"attrs C:\\S", "empty? C:\\S", "out: Move, because non-empty: C:\\S -> C:\\T",
                               "shell FO_MOVE C:\\S\\*.* -> C:\\T", "attrs C:\\S", "empty? C:\\S",
                               "out: Delete dir, because empty: C:\\S", "shell FO_DELETE C:\\S"}));
    EXPECT_EQ(rec::shell_calls()[0].from, std::u16string(u"C:\\S\\*.*") + u'\0' + u'\0');
}

TEST(MoveContentsIfNonEmpty, SubfoldersLeftBehindOrAFailedMoveKeepTheSource) {
    const rec::shell_answer answers[] = {{0, false}, {1223, true}, {5, false}};
    const bool results[] = {true, false, false};
    for (int i = 0; i < 3; ++i) {
        rec::scope recording;
        present_folder(u"C:\\S", false);
        rec::the_script().shell_answers[1] = answers[i];
        EXPECT_EQ(move_contents_if_non_empty(u"C:\\S", u"C:\\T"), results[i]);
        EXPECT_EQ(rec::shell_calls().size(), 1u) << "the source is not recycled";
        EXPECT_EQ(rec::out_bytes(), "Move, because non-empty: C:\\S -> C:\\T\n");
    }
}

TEST(MoveUnlessTargetExists, ExistingTargetFileStopsTheMoveUnlessOverwriting) {
    {
        rec::scope recording;
        present_file(u"C:\\T\\a.json");
        EXPECT_FALSE(move_unless_target_exists(u"C:\\S\\a.json", u"C:\\T\\a.json", false));
        EXPECT_EQ(actions(), (events{"out:   No move (exists): C:\\T\\a.json"}));
    }
    {
        rec::scope recording;
        present_file(u"C:\\T\\a.json");
        EXPECT_TRUE(move_unless_target_exists(u"C:\\S\\a.json", u"C:\\T\\a.json", true));
        EXPECT_EQ(actions(), (events{"out: Move: C:\\S\\a.json -> C:\\T\\a.json",
                                     "shell FO_MOVE C:\\S\\a.json -> C:\\T\\a.json"}));
    }
}

TEST(MoveUnlessTargetExists, MissingOrFolderTargetMovesAndTheSourceIsNotTested) {
    // The list is typed: Windows headers give the two constants different types.
    for (const DWORD target : std::initializer_list<DWORD>{INVALID_FILE_ATTRIBUTES, FILE_ATTRIBUTE_DIRECTORY}) {
        rec::scope recording;
        rec::the_script().attributes[u"C:\\T"] = target;
        rec::the_script().shell_answers[1] = {2, false};  // the source is missing
        EXPECT_FALSE(move_unless_target_exists(u"C:\\S", u"C:\\T", false));
        EXPECT_EQ(calls(), (events{"attrs C:\\T", "out: Move: C:\\S -> C:\\T", "shell FO_MOVE C:\\S -> C:\\T"}));
    }
}

}  // namespace
