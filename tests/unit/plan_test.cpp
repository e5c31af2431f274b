// Every row of the four plan phases, checked as the lines and shell calls a run makes.
#include <gtest/gtest.h>

#include "app/plan.h"
#include "app/session.h"
#include "tests/support/box_texts.h"
#include "tests/support/recording_platform.h"

namespace {

using events = std::vector<std::string>;

// Both bases end in a backslash, so a relative path is appended directly: D + u"Tivalde" is a
// complete path. Without it the folder names would run together.
const std::u16string D = u"C:\\Users\\ana\\Documents\\";
const std::u16string L = u"C:\\Users\\ana\\AppData\\Local\\";

// All four folders are filled in, so no row is left out for want of a base. The phase tests use
// this directly or through run; the test for unresolved folders scripts the platform's answers
// instead.
known_folders resolved() {
    known_folders folders;
    folders.LocalAppData = L;
    folders.RoamingAppData = u"C:\\Users\\ana\\AppData\\Roaming\\";
    folders.Documents = D;
    folders.ProgramFilesX86 = u"C:\\Program Files (x86)\\";
    return folders;
}

// "{Documents}" and "{LocalAppData}" stand for the two base folders.
std::string expand(std::string text) {
    for (const auto& [mark, base] : {std::pair{std::string("{Documents}"), utf8(D)},
                                     std::pair{std::string("{LocalAppData}"), utf8(L)}}) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, mark.size(), base);
    }
    return text;
}
events expand(const events& list) {
    events out;
    for (const std::string& e : list) out.push_back(expand(e));
    return out;
}

// The lines and shell calls, in order.
events actions() { return rec::events_without({"alpha", "free", "folder", "attrs", "empty?", "box"}); }

// The emptiness answer is written in both cases, 1 for empty and 0 for not, so a step that asks
// about this folder does not depend on the script's default.
void folder(const std::u16string& path, bool empty = false) {
    rec::the_script().attributes[path] = FILE_ATTRIBUTE_DIRECTORY;
    rec::the_script().empty_folders[path] = empty ? 1 : 0;
}
void file(const std::u16string& path) { rec::the_script().attributes[path] = FILE_ATTRIBUTE_ARCHIVE; }

// The shell's effects on the scripted answers: a recycled item is gone; a file moved alone is
// at its target and no longer at its source; a folder whose files were moved out with a
// wildcard is empty. A call the script answers with a failure changes nothing.
void shell_takes_effect() {
    // The hook uses the number of recorded calls as the number of the current one, counting from 1
    // like the keys of shell_answers. It looks only at those numbered answers, so a test that
    // makes calls fail through other_shell_answer has to run without this hook, or the failed
    // calls would still change the scripted files.
    rec::the_script().after_shell = [](const rec::shell_call& call) {
        rec::script& script = rec::the_script();
        const auto answer = script.shell_answers.find(static_cast<int>(rec::shell_calls().size()));
        if (answer != script.shell_answers.end() && (answer->second.result != 0 || answer->second.aborted))
            return;
        // Reading through c_str() stops at the first NUL, so terminators that a shell path list
        // carries at its end do not become part of the key.
        const std::u16string from(call.from.c_str());
        const std::u16string wildcard = u"\\*.*";
        if (call.wFunc == FO_DELETE) {
            script.attributes[from] = INVALID_FILE_ATTRIBUTES;
        } else if (call.wFunc == FO_MOVE && from.ends_with(wildcard)) {
            // The wildcard is four units long, so a move from "C:\A\*.*" marks "C:\A" as empty.
            // The folder itself stays, which lets the later step find it and remove it. This
            // branch has to come before the plain move, which would treat the wildcard text as a
            // file name.
            script.empty_folders[from.substr(0, from.size() - wildcard.size())] = 1;
        } else if (call.wFunc == FO_MOVE) {
            // The target takes over the source's attributes before the source is marked as gone;
            // in the reverse order the target would be marked as gone too.
            script.attributes[std::u16string(call.to.c_str())] = script.attributes[from];
            script.attributes[from] = INVALID_FILE_ATTRIBUTES;
        }
    };
}

// Searches every recorded event, including the attribute and emptiness queries that actions()
// filters out. A false result therefore proves more than an empty action list: the path was not
// even looked at.
bool mentions(const std::string& fragment) {
    for (const std::string& e : rec::events())
        if (e.find(fragment) != std::string::npos) return true;
    return false;
}

// Runs one phase with all folders resolved and returns the summary lines it collected. The result
// of run_phase is dropped here; the test that asks for a stop calls run_phase itself because it
// needs that result.
summary_set run(std::span<const cleanup_step> phase, decision_flags flags = {}) {
    summary_set lines;
    run_phase(phase, flags, resolved(), lines);
    return lines;
}

// The printed line comes before the shell call in each pair, so a comparison with actions() also
// checks that a removal is announced before it happens. An item without a partner at the end would
// be dropped by the loop condition.
events recycled(std::initializer_list<const char*> lines_and_paths) {
    // Pairs of ("Force delete dir: " etc., path) become the line and its shell call.
    events out;
    const std::vector<const char*> items(lines_and_paths);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        out.push_back(std::string("out: ") + items[i] + items[i + 1]);
        out.push_back(std::string("shell FO_DELETE ") + items[i + 1]);
    }
    return expand(out);
}

TEST(OldProductData, EveryRowRunsInOrderWithItsLine) {
    rec::scope recording;
    shell_takes_effect();
    folder(D + u"Tivalde\\Lark Beta\\Database");
    folder(L + u"Kelvor\\Tivalde\\Lark");
    folder(L + u"Kelvor\\Tivalde\\Lark Beta");
    file(D + u"Tivalde\\Summit Beta\\Database");  // a database path that is a file goes too
    folder(L + u"Kelvor\\Tivalde\\Summit");
    folder(L + u"Kelvor\\Tivalde\\Summit Beta");
    folder(L + u"Kelvor\\Tivalde", true);
    folder(L + u"Kelvor", true);
    const summary_set lines = run(old_product_data_steps);
    EXPECT_EQ(actions(), recycled({
                             "Force delete dir: ", "{Documents}Tivalde\\Lark Beta\\Database",
                             "Force delete dir: ", "{LocalAppData}Kelvor\\Tivalde\\Lark",
                             "Force delete dir: ", "{LocalAppData}Kelvor\\Tivalde\\Lark Beta",
                             "Force delete file: ", "{Documents}Tivalde\\Summit Beta\\Database",
                             "Force delete dir: ", "{LocalAppData}Kelvor\\Tivalde\\Summit",
                             "Force delete dir: ", "{LocalAppData}Kelvor\\Tivalde\\Summit Beta",
                             "Delete dir, because empty: ", "{LocalAppData}Kelvor\\Tivalde",
                             "Delete dir, because empty: ", "{LocalAppData}Kelvor",
                         }));
    EXPECT_EQ(lines, (summary_set{u"Old Tivalde Lark database removed",
                                  u"Old Tivalde Lark application data removed",
                                  u"Old Tivalde Lark Beta application data removed",
                                  u"Old Tivalde Summit Beta database removed",
                                  u"Old Tivalde Summit application data removed",
                                  u"Old Tivalde Summit Beta application data removed",
                                  u"Empty folders removed"}));
}

TEST(OldProductData, AKeepFlagLeavesItsEditionBlockUntouched) {
    for (const bool keep_lark : {true, false}) {
        rec::scope recording;
        // Any path not scripted by name now answers as a folder, and by default as a non-empty
        // one. The force-delete rows therefore act, while the rows for empty folders hold back.
        rec::the_script().other_attributes = FILE_ATTRIBUTE_DIRECTORY;
        decision_flags flags;
        flags.keep_lark_data = keep_lark;
        flags.keep_summit_data = !keep_lark;
        const summary_set lines = run(old_product_data_steps, flags);
        // The fragment also matches the Beta edition, whose name begins the same way, so one check
        // covers the database and application data of both.
        EXPECT_EQ(mentions("Tivalde\\Lark"), !keep_lark) << "no query, no line, no action";
        EXPECT_EQ(mentions("Tivalde\\Summit"), keep_lark);
        // Each edition block has three removals with a line of their own, so whichever edition is
        // kept, three lines remain from the other.
        EXPECT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines.count(u"Empty folders removed"), 0u) << "non-empty folders stay";
    }
}

TEST(OldProductData, OnlyTheEmptyFolderStepsRunWhenBothEditionsAreKept) {
    rec::scope recording;
    folder(L + u"Kelvor", true);
    decision_flags flags;
    flags.keep_lark_data = flags.keep_summit_data = true;
    EXPECT_EQ(run(old_product_data_steps, flags), summary_set{u"Empty folders removed"});
    EXPECT_EQ(actions(), recycled({"Delete dir, because empty: ", "{LocalAppData}Kelvor"}));
}

// The first move makes the common folder; the later ones find it there.
events moved_out(const char* from, bool makes_the_common_folder) {
    events steps = {std::string("out: Move, because non-empty: {Documents}") + from +
                    " -> {Documents}Tivalde\\Sound Banks"};
    if (makes_the_common_folder) steps.push_back("mkdir {Documents}Tivalde\\Sound Banks");
    steps.push_back(std::string("shell FO_MOVE {Documents}") + from + "\\*.* -> {Documents}Tivalde\\Sound Banks");
    steps.push_back(std::string("out: Delete dir, because empty: {Documents}") + from);
    steps.push_back(std::string("shell FO_DELETE {Documents}") + from);
    return expand(steps);
}

TEST(SoundBanks, AllFiveMoveIntoTheCommonFolderAndTheirEmptiedSourcesGo) {
    rec::scope recording;
    // Without the hook the sources would still answer as non-empty after their move, and the
    // second half of each expected group, the removal of the source, would not happen.
    shell_takes_effect();
    // Only the sources are scripted. The common target is left out on purpose, so the first move
    // finds it missing and has to create it.
    for (const char16_t* f : {u"Tivalde\\Lark\\Sound Banks", u"Tivalde\\Lark Beta\\Sound Banks",
                              u"Tivalde\\Summit\\Sound Banks", u"Tivalde\\Summit Beta\\Sound Banks",
                              u"Tivalde\\Common\\Sound Banks"})
        folder(D + f);
    decision_flags flags;
    flags.move_sound_banks = true;
    const summary_set lines = run(sound_bank_steps, flags);
    events expected;
    for (const char* f : {"Tivalde\\Lark\\Sound Banks", "Tivalde\\Lark Beta\\Sound Banks",
                          "Tivalde\\Summit\\Sound Banks", "Tivalde\\Summit Beta\\Sound Banks",
                          "Tivalde\\Common\\Sound Banks"}) {
        // The list is empty only on the first pass, so just the first group is built with the
        // mkdir.
        const events one = moved_out(f, expected.empty());
        expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_EQ(actions(), expected);
    EXPECT_EQ(lines, (summary_set{u"Tivalde Lark Sound Banks moved", u"Tivalde Lark Beta Sound Banks moved",
                                  u"Tivalde Summit Sound Banks moved", u"Tivalde Summit Beta Sound Banks moved",
                                  u"Old Common Sound Banks moved"}));
}

TEST(SoundBanks, AKeptEditionHoldsBackOnlyTheOldCommonFolder) {
    for (const bool keep_lark : {true, false}) {
        rec::scope recording;
        rec::the_script().other_attributes = FILE_ATTRIBUTE_DIRECTORY;  // all non-empty
        decision_flags flags;
        flags.move_sound_banks = true;
        flags.keep_lark_data = keep_lark;
        flags.keep_summit_data = !keep_lark;
        const summary_set lines = run(sound_bank_steps, flags);
        // Four of the five folders move whichever edition is kept, including the two that belong
        // to the kept edition.
        EXPECT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines.count(u"Old Common Sound Banks moved"), 0u);
        // The fragment is the beginning of the printed line and not just the path, so a query
        // about the old common folder would not fail this check; only an announced move would.
        EXPECT_FALSE(mentions("Move, because non-empty: " + utf8(D) + "Tivalde\\Common"));
    }
}

TEST(SoundBanks, WithoutTheMoveOnlyEmptyOldFoldersGoWithOneLine) {
    rec::scope recording;
    folder(D + u"Tivalde\\Lark\\Sound Banks", true);
    folder(D + u"Tivalde\\Summit\\Sound Banks", false);
    folder(D + u"Tivalde\\Common\\Sound Banks", true);
    folder(D + u"Tivalde\\Sound Banks", true);  // the common target is never removed
    const summary_set lines = run(sound_bank_steps);
    EXPECT_EQ(actions(), recycled({"Delete dir, because empty: ", "{Documents}Tivalde\\Lark\\Sound Banks",
                                   "Delete dir, because empty: ", "{Documents}Tivalde\\Common\\Sound Banks"}));
    EXPECT_EQ(lines, summary_set{u"Empty Sound Bank folders removed"});
}

TEST(BetaLeftovers, EveryRowRunsInOrderWithItsLine) {
    rec::scope recording;
    shell_takes_effect();
    folder(D + u"Tivalde\\Lark Beta\\Database");
    file(D + u"Tivalde\\Lark Beta\\Database\\history-1.db");
    file(D + u"Tivalde\\Lark Beta\\Database\\history-1.db-wal");  // its database is there: stays
    file(D + u"Tivalde\\Lark Beta\\Database\\library-1.db-wal");  // no database: goes
    file(D + u"Tivalde\\Lark Beta\\Database\\Preferences.bak");
    file(D + u"Tivalde\\Summit Beta\\Database\\user-1.db-wal");  // no guard folder: stays
    folder(D + u"Tivalde\\Summit Beta");
    folder(D + u"Tivalde\\Summit Beta\\Cropped Audio", true);
    folder(D + u"Tivalde\\Summit Beta\\Extracted Audio", false);
    folder(L + u"Kelvor\\Tivalde\\Crash Dumps");
    folder(L + u"Kelvor\\Tivalde\\Summit Beta\\0.9");
    folder(L + u"Kelvor\\Tivalde Alpha");
    folder(L + u"Kelvor\\Tivalde Beta");
    file(D + u"Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db");  // step 9's target exists
    folder(D + u"Tivalde Beta\\Summit\\0.9");
    folder(D + u"Tivalde Beta\\Summit\\Cache");
    folder(D + u"Tivalde Beta\\Summit", true);
    const summary_set lines = run(beta_leftover_steps);

    events expected = recycled({
        "Force delete file: ", "{Documents}Tivalde\\Lark Beta\\Database\\library-1.db-wal",
        "Force delete file: ", "{Documents}Tivalde\\Lark Beta\\Database\\Preferences.bak",
        "Delete dir, because empty: ", "{Documents}Tivalde\\Summit Beta\\Cropped Audio",
        "Force delete dir: ", "{LocalAppData}Kelvor\\Tivalde\\Crash Dumps",
        "Force delete dir: ", "{LocalAppData}Kelvor\\Tivalde\\Summit Beta\\0.9",
        "Force delete dir: ", "{LocalAppData}Kelvor\\Tivalde Alpha",
        "Force delete dir: ", "{LocalAppData}Kelvor\\Tivalde Beta",
    });
    const events move = expand(events{"out: Move: {Documents}Tivalde Beta\\Summit\\0.9\\0.9.4\\settings-1.json -> "
         "{Documents}Tivalde\\Summit Beta\\Settings\\0.9.4\\settings-1.json",
         "shell FO_MOVE {Documents}Tivalde Beta\\Summit\\0.9\\0.9.4\\settings-1.json -> "
         "{Documents}Tivalde\\Summit Beta\\Settings\\0.9.4\\settings-1.json"});
    expected.insert(expected.end(), move.begin(), move.end());
    const events rest = recycled({
        "Force delete dir: ", "{Documents}Tivalde Beta\\Summit\\0.9",
        "Force delete dir: ", "{Documents}Tivalde Beta\\Summit\\Cache",
        "Delete dir, because empty: ", "{Documents}Tivalde Beta\\Summit",
    });
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(actions(), expected);
    EXPECT_FALSE(mentions("Summit Beta\\Database\\")) << "a missing guard folder skips its members";
    EXPECT_FALSE(mentions("No move")) << "an existing target skips the move without a line";
    EXPECT_EQ(lines, (summary_set{u"Old Tivalde Lark Beta leftovers cleaned up",
                                  u"Old Tivalde Summit Beta document folders cleaned up",
                                  u"Old Tivalde Beta crash dumps removed", u"Obsolete folders removed",
                                  u"First Summit Beta 0.9.4 settings moved",
                                  u"First Summit Beta 0.9.4 data removed",
                                  u"First Summit Beta 0.9.4 cache removed", u"Empty folders removed"}));
}

// Step 9: the user database of the first 0.9.4 beta and its journal, WAL and shared memory
// move as one unit.
const std::string db_source = "{Documents}Tivalde Beta\\Summit\\0.9\\user-1.db";
const std::string db_target = "{Documents}Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db";

// A "Move: " line and the shell call it announces.
events move(const std::string& from, const std::string& to) {
    return {"out: Move: " + from + " -> " + to, "shell FO_MOVE " + from + " -> " + to};
}
events concat(std::initializer_list<events> parts) {
    events all;
    for (const events& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}
// The suffix is added to both ends, so a companion keeps its name relative to the database: "-wal"
// goes from "user-1.db-wal" to "user-1.db-wal" in the new folder. The way back is announced and
// called like any other move, with the two ends exchanged.
events companion_out(const char* suffix) { return move(db_source + suffix, db_target + suffix); }
events companion_back(const char* suffix) { return move(db_target + suffix, db_source + suffix); }
// Built when the program starts, from the two strings above. Globals within one source file are
// initialised in the order they are defined, so this has to stay below them.
const events database_move = move(db_source, db_target);
const std::u16string unit_source = D + u"Tivalde Beta\\Summit\\0.9\\user-1.db";
const std::u16string unit_target = D + u"Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db";

// The unit's files that the scripted answers hold at `base` ("" = the database), in move order.
std::vector<std::u16string> unit_files_at(const std::u16string& base) {
    // The result follows the fixed order database, journal, WAL, shared memory, whatever order a
    // case lists its files in, so the expected lists have to be written in that order. Scripted
    // query errors play no part: a file whose query is made to fail still counts as being there.
    std::vector<std::u16string> there;
    for (const char16_t* suffix : {u"", u"-journal", u"-wal", u"-shm"}) {
        const auto it = rec::the_script().attributes.find(base + suffix);
        if (it != rec::the_script().attributes.end() && it->second != INVALID_FILE_ATTRIBUTES)
            there.push_back(suffix);
    }
    return there;
}

// A phase's row by its step number; null when there is none.
const cleanup_step* row(std::span<const cleanup_step> phase, int number) {
    // The pointer leads into the phase table itself, so a caller can also reach the row that
    // follows it.
    for (const cleanup_step& step : phase)
        if (step.step == number) return &step;
    return nullptr;
}

const summary_set unit_line = {u"First Summit Beta 0.9.4 user database moved"};

const std::u16string unit_target_folder = D + u"Tivalde\\Summit Beta\\Databases\\0.9";

// Step 9 alone on the scripted files, the shell answering as `shell` says and taking effect.
// The target's folder is there, as a half-done or blocked unit leaves it; a missing one has its
// own test.
summary_set run_unit(const std::map<int, rec::shell_answer>& shell) {
    folder(unit_target_folder);
    shell_takes_effect();
    rec::the_script().shell_answers = shell;
    const cleanup_step* step_9 = row(beta_leftover_steps, 9);
    return step_9 ? run(std::span(step_9, 1)) : summary_set{};
}

TEST(BetaLeftovers, UserDatabaseAndItsCompanionsMoveAsOneUnit) {
    struct database_move_case {
        const char* what;
        bool database_present;
        std::vector<const char16_t*> companions_present;  // suffixes beside the source
        std::vector<const char16_t*> targets_present;     // suffixes at the target ("" = the database)
        std::map<int, rec::shell_answer> shell;           // by shell call number
        events actions;                                   // lines and shell calls, in order
        bool summary;
        std::vector<std::u16string> left_at_source;       // suffixes at the source afterwards
    };
    // The hook treats a non-zero result or the aborted flag as failure. This answer uses the
    // result alone; the aborted case in the table sets both.
    const rec::shell_answer disk_full = {0x70, false};
    // The numbers in the shell map count every shell call of the case, including moves back. With
    // a journal and a WAL, calls 1 and 2 move them and call 3 is the database. If call 3 fails,
    // calls 4 and 5 return the WAL and then the journal. Calls without an entry succeed. The
    // database goes last so that, until its own move, a failure only has companions to return.
    const database_move_case cases[] = {
        {"all three, journal, WAL, shared memory, then the database", true, {u"-shm", u"-wal", u"-journal"}, {}, {},
         concat({companion_out("-journal"), companion_out("-wal"), companion_out("-shm"), database_move}), true, {}},
        {"journal and shared memory", true, {u"-journal", u"-shm"}, {}, {},
         concat({companion_out("-journal"), companion_out("-shm"), database_move}), true, {}},
        {"none: the database alone, as before", true, {}, {}, {}, database_move, true, {}},
        {"the database's move fails: the companions go back, last moved first", true, {u"-journal", u"-wal"}, {},
         {{3, disk_full}},
         concat({companion_out("-journal"), companion_out("-wal"), database_move, companion_back("-wal"),
                 companion_back("-journal")}),
         false, {u"", u"-journal", u"-wal"}},
        {"a companion's move fails: the one moved before it goes back, the database stays", true,
         {u"-journal", u"-wal", u"-shm"}, {}, {{2, disk_full}},
         concat({companion_out("-journal"), companion_out("-wal"), companion_back("-journal")}), false,
         {u"", u"-journal", u"-wal", u"-shm"}},
        {"the first companion's move is aborted: nothing else moves", true, {u"-journal", u"-wal"}, {},
         {{1, {1223, true}}}, companion_out("-journal"), false, {u"", u"-journal", u"-wal"}},
        {"a companion's target holds a file: nothing moves", true, {u"-journal", u"-wal", u"-shm"}, {u"-wal"}, {},
         {"out:   No move (exists): " + db_target + "-wal"}, false, {u"", u"-journal", u"-wal", u"-shm"}},
        {"a file at the target of a companion the source lacks stops the move too", true, {u"-journal"},
         {u"-wal"}, {}, {"out:   No move (exists): " + db_target + "-wal"}, false, {u"", u"-journal"}},
        {"no database: its companions stay, the move is tried and fails", false, {u"-journal", u"-wal"}, {},
         {{1, {2, false}}}, database_move, false, {u"-journal", u"-wal"}},
        {"the database's target exists: nothing at all", true, {u"-journal"}, {u""}, {}, {}, false,
         {u"", u"-journal"}},
    };
    const std::u16string& source = unit_source;
    const std::u16string& target = unit_target;
    ASSERT_NE(row(beta_leftover_steps, 9), nullptr);
    for (const database_move_case& c : cases) {
        // The scope is opened before the files are scripted, so a row starts without the files,
        // answers and call count of the row before it.
        rec::scope recording;
        if (c.database_present) file(source);
        for (const char16_t* suffix : c.companions_present) file(source + suffix);
        for (const char16_t* suffix : c.targets_present) file(target + suffix);
        const summary_set lines = run_unit(c.shell);
        // A failed call is still recorded, so it appears in this list like a successful one. The
        // check of the files left at the source is what tells the two apart.
        EXPECT_EQ(actions(), expand(c.actions)) << c.what;
        EXPECT_EQ(lines, c.summary ? unit_line : summary_set{}) << c.what;
        EXPECT_EQ(unit_files_at(source), c.left_at_source) << c.what;  // what step 10 trashes together
    }
}

// A run ended between the moves of one unit (a kill, a power cut) leaves the database at its old
// place and the first of its companions, in the unit's move order, at the new place. The next run
// takes those for the unit's own and completes the unit, or on a failure brings them all back,
// so that step 10 never sends the database to the trash without its journal or log. Anything
// that a half-done move of the unit cannot have left stays someone else's and stops the unit.
TEST(BetaLeftovers, ARerunTakesUpAUnitLeftHalfMoved) {
    struct rerun_case {
        const char* what;
        std::vector<const char16_t*> at_source;          // suffixes ("" = the database)
        std::vector<const char16_t*> at_target;
        std::vector<const char16_t*> failing_queries;    // suffixes at the source, "target" + suffix
        std::map<int, rec::shell_answer> shell;          // by shell call number
        events actions;                                  // lines and shell calls, in order
        bool summary;
        std::vector<std::u16string> left_at_source;      // afterwards
        std::vector<std::u16string> left_at_target;
    };
    const rec::shell_answer disk_full = {0x70, false};
    // A first call may be made long after the unit's move began, so files already at the target
    // can have to come back too. Take journal and WAL at the target, shared memory and database at
    // the source: call 1 moves the shared memory file, and call 2, the database, fails. Calls 3 to
    // 5 then return shared memory, WAL and journal, the reverse of the unit's order, though this
    // run moved only the first of them.
    const rerun_case cases[] = {
        {"the WAL arrived, the database did not: the database follows it", {u""}, {u"-wal"}, {}, {}, database_move,
         true, {}, {u"", u"-wal"}},
        {"all three arrived: the database follows them", {u""}, {u"-journal", u"-wal", u"-shm"}, {}, {},
         database_move, true, {}, {u"", u"-journal", u"-wal", u"-shm"}},
        {"a hot journal arrived alone: the database follows it", {u""}, {u"-journal"}, {}, {}, database_move, true,
         {}, {u"", u"-journal"}},
        {"the journal and WAL arrived: the shared memory file and the database follow", {u"", u"-shm"},
         {u"-journal", u"-wal"}, {}, {}, concat({companion_out("-shm"), database_move}), true, {},
         {u"", u"-journal", u"-wal", u"-shm"}},
        {"the database's move fails: the companions that arrived before come back too", {u"", u"-shm"},
         {u"-journal", u"-wal"}, {}, {{2, disk_full}},
         concat({companion_out("-shm"), database_move, companion_back("-shm"), companion_back("-wal"),
                 companion_back("-journal")}),
         false, {u"", u"-journal", u"-wal", u"-shm"}, {}},
        {"the first companion still to move fails: the ones that arrived come back", {u"", u"-shm"}, {u"-wal"}, {},
         {{1, disk_full}}, concat({companion_out("-shm"), companion_back("-wal")}), false, {u"", u"-wal", u"-shm"},
         {}},
        // Shapes that no half-done move of the unit leaves: someone else's files, left alone.
        {"a WAL at the target while the journal, earlier in the order, is still at the source", {u"", u"-journal"},
         {u"-wal"}, {}, {}, {"out:   No move (exists): " + db_target + "-wal"}, false, {u"", u"-journal"},
         {u"-wal"}},
        // A companion at both places is the one a move across disks had copied when the run
        // ended: its move goes on (the shell settles the clash), then the database follows.
        {"the WAL was whole at both places: its move and the database's follow", {u"", u"-wal"}, {u"-wal"}, {},
         {}, concat({companion_out("-wal"), database_move}), true, {}, {u"", u"-wal"}},
        {"the journal arrived, the WAL was whole at both places: the WAL and the database follow", {u"", u"-wal"},
         {u"-journal", u"-wal"}, {}, {}, concat({companion_out("-wal"), database_move}), true, {},
         {u"", u"-journal", u"-wal"}},
        {"the WAL at both places, then its move refused: the shape was someone else's and stays", {u"", u"-wal"},
         {u"-journal", u"-wal"}, {}, {{1, {1223, true}}}, companion_out("-wal"), false, {u"", u"-wal"},
         {u"-journal", u"-wal"}},
        {"a WAL at both places after the journal, still at the source: someone else's", {u"", u"-journal", u"-wal"},
         {u"-wal"}, {}, {}, {"out:   No move (exists): " + db_target + "-wal"}, false,
         {u"", u"-journal", u"-wal"}, {u"-wal"}},
        {"a companion at the target whose query at the source fails", {u""}, {u"-wal"}, {u"-wal"}, {},
         {"out:   No move (exists): " + db_target + "-wal"}, false, {u""}, {u"-wal"}},
        {"the database's query at the source fails", {u""}, {u"-wal"}, {u""}, {},
         {"out:   No move (exists): " + db_target + "-wal"}, false, {u""}, {u"-wal"}},
        {"the database's query at the target fails", {u""}, {u"-wal"}, {u"target"}, {},
         {"out:   No move (exists): " + db_target + "-wal"}, false, {u""}, {u"-wal"}},
        {"no database at the source: its companions at the target stay", {}, {u"-wal"}, {},
         {{1, {2, false}}}, database_move, false, {}, {u"-wal"}},
    };
    const std::u16string& source = unit_source;
    const std::u16string& target = unit_target;
    ASSERT_NE(row(beta_leftover_steps, 9), nullptr);
    for (const rerun_case& c : cases) {
        rec::scope recording;
        for (const char16_t* suffix : c.at_source) file(source + suffix);
        for (const char16_t* suffix : c.at_target) file(target + suffix);
        // The loop variable turns the pointer into a string, so the comparison below looks at the
        // text and not at addresses. The word "target" selects the database's path at the new
        // place; any other entry is a suffix at the old one.
        for (const std::u16string suffix : c.failing_queries) {
            // The file's attributes stay scripted beside the error, so it exists although asking
            // about it fails. In these rows that doubt is enough to refuse the files at the target
            // as the unit's own.
            if (suffix == u"target") rec::the_script().attribute_errors[target] = 5;
            else rec::the_script().attribute_errors[source + suffix] = 5;
        }
        const summary_set lines = run_unit(c.shell);
        EXPECT_EQ(actions(), expand(c.actions)) << c.what;
        EXPECT_EQ(lines, c.summary ? unit_line : summary_set{}) << c.what;
        EXPECT_EQ(unit_files_at(source), c.left_at_source) << c.what;
        // Both ends are checked, because a companion lost on the way back or left behind at the
        // target would not show from the source alone.
        EXPECT_EQ(unit_files_at(target), c.left_at_target) << c.what;
    }
}

// Asked to stop (a signal) while the unit moves, the plan still finishes the unit, then stops
// before step 10 would send the old folder to the trash.
TEST(BetaLeftovers, AStopRequestedInsideTheUnitTakesEffectAfterIt) {
    const std::u16string& source = unit_source;
    const cleanup_step* step_9 = row(beta_leftover_steps, 9);
    ASSERT_NE(step_9, nullptr);
    ASSERT_EQ(step_9[1].step, 10);
    rec::scope recording;
    shell_takes_effect();
    for (const char16_t* suffix : {u"", u"-journal", u"-wal"}) file(source + suffix);
    folder(D + u"Tivalde Beta\\Summit\\0.9");
    folder(unit_target_folder);
    rec::the_script().stop_after_shell_call = 1;
    summary_set lines;
    EXPECT_FALSE(run_phase(std::span(step_9, 2), {}, resolved(), lines));
    EXPECT_EQ(actions(), expand(concat({companion_out("-journal"), companion_out("-wal"), database_move})));
    EXPECT_EQ(lines, summary_set{u"First Summit Beta 0.9.4 user database moved"});
}

// Neither a folder at one of the unit's targets nor a failing query may split the unit: a
// database moved into a folder, or without a companion that was there, arrives corrupt or short
// of committed rows, and step 10 sends what stayed behind to the trash.
TEST(BetaLeftovers, NoFolderAtATargetAndNoFailingQuerySplitsTheDatabaseUnit) {
    struct split_case {
        const char* what;
        bool database_present;
        std::vector<const char16_t*> companions_present;  // suffixes beside the source
        std::vector<const char16_t*> folders_at_target;   // suffixes ("" = the database)
        std::vector<const char16_t*> failing_at_source;   // suffixes whose query fails (access denied)
        std::map<int, rec::shell_answer> shell;           // by shell call number
        events actions;                                   // lines and shell calls, in order
        bool summary;
        std::vector<std::u16string> left_at_source;       // suffixes at the source afterwards
    };
    // A non-zero result without the aborted flag: the shell was asked to move a file that turned
    // out not to be there.
    const rec::shell_answer not_found = {2, false};
    // A companion whose query fails is treated as possibly present, and the shell's answer settles
    // it. With a doubtful shared memory file, call 1 moves the journal, call 2 fails because there
    // is no such file, and call 3 brings the journal back, so the database does not move at all. A
    // folder at the database's target is reported with a line, whereas a file there ends the step
    // silently.
    const split_case cases[] = {
        {"a folder at the journal's target stops the unit", true, {u"-journal"}, {u"-journal"}, {}, {},
         {"out:   No move (exists): " + db_target + "-journal"}, false, {u"", u"-journal"}},
        {"a folder at the target of a companion the source lacks stops it too", true, {u"-journal"}, {u"-shm"}, {},
         {}, {"out:   No move (exists): " + db_target + "-shm"}, false, {u"", u"-journal"}},
        {"a folder at the database's target stops the unit", true, {u"-wal"}, {u""}, {}, {},
         {"out:   No move (exists): " + db_target}, false, {u"", u"-wal"}},
        {"a folder at the database's target stops a database without companions", true, {}, {u""}, {}, {},
         {"out:   No move (exists): " + db_target}, false, {u""}},
        {"the database's query fails: its companions still move ahead of it", true, {u"-journal", u"-wal"}, {},
         {u""}, {}, concat({companion_out("-journal"), companion_out("-wal"), database_move}), true, {}},
        {"a companion's query fails: it moves with the unit", true, {u"-journal", u"-wal"}, {}, {u"-wal"}, {},
         concat({companion_out("-journal"), companion_out("-wal"), database_move}), true, {}},
        {"a companion whose query failed is not there: the unit goes back whole", true, {u"-journal"}, {},
         {u"-shm"}, {{2, not_found}},
         concat({companion_out("-journal"), companion_out("-shm"), companion_back("-journal")}), false,
         {u"", u"-journal"}},
        {"the database's query fails and there is none: its journal comes back", false, {u"-journal"}, {}, {u""},
         {{2, not_found}}, concat({companion_out("-journal"), database_move, companion_back("-journal")}), false,
         {u"-journal"}},
    };
    const std::u16string& source = unit_source;
    const std::u16string& target = unit_target;
    ASSERT_NE(row(beta_leftover_steps, 9), nullptr);
    for (const split_case& c : cases) {
        rec::scope recording;
        if (c.database_present) file(source);
        for (const char16_t* suffix : c.companions_present) file(source + suffix);
        // The entry is a folder and not a file: a shell move onto an existing folder can put the
        // file inside it, under a path where the database would not look for its companion.
        for (const char16_t* suffix : c.folders_at_target) folder(target + suffix);
        // The error is set whether or not the file was scripted as present, which gives both kinds
        // of doubt: a file that is there but cannot be queried, and one that is not there.
        for (const char16_t* suffix : c.failing_at_source) rec::the_script().attribute_errors[source + suffix] = 5;
        const summary_set lines = run_unit(c.shell);
        EXPECT_EQ(actions(), expand(c.actions)) << c.what;
        EXPECT_EQ(lines, c.summary ? unit_line : summary_set{}) << c.what;
        EXPECT_EQ(unit_files_at(source), c.left_at_source) << c.what;
    }
}

// Steps 8 and 9 make the folder their target goes into, first and without a line, when their
// source is there and that folder is missing: a shell may fail a one-file move into folders
// that do not exist, and the old folder would then go to the trash with the file still in it.
TEST(BetaLeftovers, AGuardedMoveMakesItsTargetFolderFirstWhenItsSourceIsThere) {
    enum class there { absent, a_file, a_folder, unreadable };
    struct folder_case {
        const char* what;
        int step;
        there source;
        there target_folder;
        bool target_file;      // the target itself holds a file: the move does not run
        std::vector<const char16_t*> companions;  // beside the database
        events actions;
    };
    const std::string settings_source = "{Documents}Tivalde Beta\\Summit\\0.9\\0.9.4\\settings-1.json";
    const std::string settings_target = "{Documents}Tivalde\\Summit Beta\\Settings\\0.9.4\\settings-1.json";
    const events settings_move = move(settings_source, settings_target);
    const events made_settings = {"mkdir {Documents}Tivalde\\Summit Beta\\Settings\\0.9.4"};
    const events made_databases = {"mkdir {Documents}Tivalde\\Summit Beta\\Databases\\0.9"};
    using enum there;
    const folder_case cases[] = {
        {"settings there, folder missing: made, then the move", 8, a_file, absent, false, {},
         concat({made_settings, settings_move})},
        {"a folder in the settings file's place moves too, into a made folder", 8, a_folder, absent, false, {},
         concat({made_settings, settings_move})},
        {"no settings: nothing made, the move is tried and fails", 8, absent, absent, false, {}, settings_move},
        {"the settings' query fails: nothing made", 8, unreadable, absent, false, {}, settings_move},
        {"the folder is there: nothing made", 8, a_file, a_folder, false, {}, settings_move},
        {"the folder's query fails: nothing made, the move decides", 8, a_file, unreadable, false, {}, settings_move},
        {"the settings' target exists: no folder, no line, no move", 8, a_file, a_folder, true, {}, {}},
        {"database there, folder missing: made before its first move", 9, a_file, absent, false, {},
         concat({made_databases, database_move})},
        {"database and companions: the folder comes before the journal's move", 9, a_file, absent, false,
         {u"-journal", u"-wal"},
         concat({made_databases, companion_out("-journal"), companion_out("-wal"), database_move})},
        {"no database: nothing made, its companions stay", 9, absent, absent, false, {u"-journal"},
         database_move},
        {"the database's query fails: nothing made", 9, unreadable, absent, false, {}, database_move},
        {"the database's folder is there: nothing made", 9, a_file, a_folder, false, {}, database_move},
        {"the database's target exists: no folder, no line, no move", 9, a_file, a_folder, true, {}, {}},
    };
    for (const folder_case& c : cases) {
        rec::scope recording;
        const bool settings = c.step == 8;
        const std::u16string source = settings ? D + u"Tivalde Beta\\Summit\\0.9\\0.9.4\\settings-1.json" : unit_source;
        const std::u16string target =
            settings ? D + u"Tivalde\\Summit Beta\\Settings\\0.9.4\\settings-1.json" : unit_target;
        const std::u16string target_folder = settings ? D + u"Tivalde\\Summit Beta\\Settings\\0.9.4" : unit_target_folder;
        auto script_item = [](const std::u16string& path, there state) {
            if (state == a_file) file(path);
            if (state == a_folder) folder(path);
            if (state == unreadable) rec::the_script().attribute_errors[path] = 5;
        };
        script_item(source, c.source);
        script_item(target_folder, c.target_folder);
        if (c.target_file) file(target);
        for (const char16_t* suffix : c.companions) file(source + suffix);
        shell_takes_effect();
        // A source that is not there: the shell finds nothing to move.
        if (c.source == absent || c.source == unreadable) rec::the_script().shell_answers[1] = {2, false};
        const cleanup_step* step = row(beta_leftover_steps, c.step);
        ASSERT_NE(step, nullptr) << c.what;
        run(std::span(step, 1));
        EXPECT_EQ(actions(), expand(c.actions)) << c.what;
    }
}

// A companion's target where the first look finds someone else's file stops the unit, also
// when the second look, made to write the unit's "No move" line, fails: going on would put the
// database beside a stranger's log, or take a stranger's lone journal back to the old folder,
// and with it to the Recycle Bin, once the file in the way stops a companion's move.
TEST(BetaLeftovers, AFileFoundAtACompanionsTargetStopsTheUnitWhenTheNextLookFails) {
    struct look_case {
        const char* what;
        std::vector<const char16_t*> at_source;  // suffixes ("" = the database)
        std::vector<const char16_t*> at_target;
        const char16_t* failing;                 // the target whose second look fails
    };
    const look_case cases[] = {
        {"a stranger's lone journal at the target, a stranger's shared memory file too", {u"", u"-wal", u"-shm"},
         {u"-journal", u"-shm"}, u"-shm"},
        {"a stranger's WAL at the target while the journal is still beside the database", {u"", u"-journal"},
         {u"-wal"}, u"-wal"},
    };
    for (const look_case& c : cases) {
        auto lay_out = [&] {
            for (const char16_t* suffix : c.at_source) file(unit_source + suffix);
            for (const char16_t* suffix : c.at_target) file(unit_target + suffix);
        };
        // The platform call that is the second look, counted on a run without faults.
        int second_look = 0;
        {
            rec::scope recording;
            lay_out();
            run_unit({});
            int call = 0, looks = 0;
            for (const std::string& e : rec::events()) {
                if (e.rfind("out: ", 0) == 0 || e.rfind("err: ", 0) == 0) continue;
                ++call;
                if (e == "attrs " + expand(db_target) + utf8(std::u16string(c.failing)) && ++looks == 2) second_look = call;
            }
        }
        ASSERT_NE(second_look, 0) << c.what;
        rec::scope recording;
        lay_out();
        rec::the_script().fail_calls = {second_look};
        const summary_set lines = run_unit({});
        EXPECT_EQ(actions(), events{}) << c.what;
        EXPECT_EQ(lines, summary_set{}) << c.what;
        EXPECT_EQ(unit_files_at(unit_source), std::vector<std::u16string>(c.at_source.begin(), c.at_source.end()))
            << c.what;
        EXPECT_EQ(unit_files_at(unit_target), std::vector<std::u16string>(c.at_target.begin(), c.at_target.end()))
            << c.what;
    }
}

TEST(EmptyFolderSweep, InsideOutWithTwoLines) {
    rec::scope recording;
    shell_takes_effect();
    for (const char16_t* f : {u"Tivalde\\Lark Beta\\Database", u"Tivalde\\Summit Beta\\Database", u"Tivalde Alpha",
                              u"Tivalde Beta", u"Tivalde\\Common", u"Tivalde\\Lark Beta", u"Tivalde\\Summit Beta",
                              u"Tivalde"})
        folder(D + f, true);
    const summary_set lines = run(empty_folder_sweep_steps);
    EXPECT_EQ(actions(), recycled({
                             "Delete dir, because empty: ", "{Documents}Tivalde\\Lark Beta\\Database",
                             "Delete dir, because empty: ", "{Documents}Tivalde\\Summit Beta\\Database",
                             "Delete dir, because empty: ", "{Documents}Tivalde Alpha",
                             "Delete dir, because empty: ", "{Documents}Tivalde Beta",
                             "Delete dir, because empty: ", "{Documents}Tivalde\\Common",
                             "Delete dir, because empty: ", "{Documents}Tivalde\\Lark Beta",
                             "Delete dir, because empty: ", "{Documents}Tivalde\\Summit Beta",
                             "Delete dir, because empty: ", "{Documents}Tivalde",
                         }));
    EXPECT_EQ(lines, (summary_set{u"Empty database folders removed", u"Empty Tivalde documents folders removed"}));
}

TEST(EmptyFolderSweep, NothingEmptyNothingDone) {
    rec::scope recording;
    // Every path answers as a non-empty folder. The steps still query them, but actions() leaves
    // queries out, so an empty list means that no line was printed and no shell call was made.
    rec::the_script().other_attributes = FILE_ATTRIBUTE_DIRECTORY;
    EXPECT_EQ(run(empty_folder_sweep_steps), summary_set{});
    EXPECT_EQ(actions(), events{});
}

TEST(EmptyFolderSweep, OneRemovedFolderOfTheGroupIsEnoughForItsLine) {
    rec::scope recording;
    folder(D + u"Tivalde\\Common", true);
    // The outer folder is not empty and stays. The line depends on at least one removal in the
    // group, not on all of them.
    folder(D + u"Tivalde", false);
    EXPECT_EQ(run(empty_folder_sweep_steps), summary_set{u"Empty Tivalde documents folders removed"});
}

// The check every phase table passes when it is compiled turns away a row that says two things.
TEST(Phases, ARowThatSaysTwoThingsIsTurnedAway) {
    using enum step_gate;
    using enum step_base;
    using enum step_kind;
    using enum step_operation;
    struct row_case {
        const char* what;
        cleanup_step row;
    };
    // The values of a row are, in order: number, gate, base folder, kind, operation, guard folder,
    // member paths, target and summary line. Empty braces leave a value out. The members have to
    // fill their places from the front, which is why an empty place between "a" and "c" is
    // refused.
    constexpr row_case bad_rows[] = {
        {"a guarded move that would recycle", {1, always, Documents, guarded_move, force_delete, {}, {u"a"}, u"b", u"x"}},
        {"a guarded move that would merge folders",
         {1, always, Documents, guarded_move, move_contents_if_non_empty, {}, {u"a"}, u"b", u"x"}},
        {"a database move that would recycle",
         {1, always, Documents, guarded_database_move, force_delete, {}, {u"a"}, u"b", u"x"}},
        {"a guarded move without a target",
         {1, always, Documents, guarded_move, move_unless_target_exists, {}, {u"a"}, {}, u"x"}},
        {"a single step on two paths", {1, always, Documents, single_step, force_delete, {}, {u"a", u"b"}, {}, u"x"}},
        {"a recycle with a target", {1, always, Documents, single_step, force_delete, {}, {u"a"}, u"b", u"x"}},
        {"a group of moves", {1, always, Documents, group, move_contents_if_non_empty, {}, {u"a", u"b"}, u"t", u"x"}},
        {"a guarded group without a guard", {1, always, Documents, guarded_group, delete_dir_if_empty, {}, {u"a"}, {}, u"x"}},
        {"a guard on a plain group", {1, always, Documents, group, delete_dir_if_empty, u"g", {u"a"}, {}, u"x"}},
        {"a gap between members", {1, always, Documents, group, delete_dir_if_empty, {}, {u"a", {}, u"c"}, {}, u"x"}},
        {"no path", {1, always, Documents, single_step, force_delete, {}, {}, {}, u"x"}},
        {"no summary line", {1, always, Documents, single_step, force_delete, {}, {u"a"}, {}, {}}},
    };
    // The rows are constants, but they are checked at run time, so a row that is wrongly accepted
    // is named in the failure and the others are still tried.
    for (const row_case& c : bad_rows) EXPECT_FALSE(row_is_consistent(c.row)) << c.what;

    // The counterpart to the table above: a check that refused every row would pass all of those
    // cases, and this one shows that a plain, complete row is accepted.
    constexpr cleanup_step good = {1, always, Documents, single_step, force_delete, {}, {u"a"}, {}, u"x"};
    static_assert(row_is_consistent(good));
    // The second row is acceptable on its own. Only its number is wrong, 3 where 2 is due, so the
    // refusal has to come from the check of the whole phase.
    constexpr cleanup_step numbered_1_3[] = {good, {3, always, Documents, single_step, force_delete, {}, {u"b"}, {}, u"x"}};
    static_assert(!phase_is_consistent(numbered_1_3), "rows are numbered 1, 2, 3 ... in order");
}

TEST(Phases, AFailedShellCallMeansNoLineAndTheNextStepStillRuns) {
    rec::scope recording;
    rec::the_script().other_attributes = FILE_ATTRIBUTE_DIRECTORY;
    // Failure is the default answer here, and the numbered entry below overrides it for one call.
    // The second removal of this phase is the Lark application data folder, hence the single
    // summary line.
    rec::the_script().other_shell_answer = {0x78, false};
    rec::the_script().shell_answers[2] = {0, false};  // only the second removal works
    EXPECT_EQ(run(old_product_data_steps), summary_set{u"Old Tivalde Lark application data removed"});
    // The phase has eight rows, but the two that need an empty folder find theirs non-empty and
    // make no call. All six others are tried, though the first already failed.
    EXPECT_EQ(rec::shell_calls().size(), 6u);
}

// An unresolved base folder: nothing built on it queries, writes or acts, and the run ends
// with its summary. Every path that reaches the platform is below a resolved folder.
TEST(UnresolvedFolder, StepsAndProbesOnItAreLeftOut) {
    const char* names[] = {"FOLDERID_Documents", "FOLDERID_LocalAppData", "FOLDERID_ProgramFilesX86"};
    for (const char* name : names) {
        rec::scope recording;
        // These answers have no trailing backslash, unlike the values in resolved(), because here
        // the session does its own lookup of the folders.
        auto& folders = rec::the_script().folders;
        folders["FOLDERID_LocalAppData"] = {S_OK, u"C:\\Users\\ana\\AppData\\Local"};
        folders["FOLDERID_RoamingAppData"] = {S_OK, u"C:\\Users\\ana\\AppData\\Roaming"};
        folders["FOLDERID_Documents"] = {S_OK, u"C:\\Users\\ana\\Documents"};
        folders["FOLDERID_ProgramFilesX86"] = {S_OK, u"C:\\Program Files (x86)"};
        // This has to follow the four good answers, since it replaces one of them. Each round
        // leaves just one folder unresolved.
        folders[name] = {E_FAIL, {}};
        // Every path exists as an empty folder, so every step that runs acts.
        rec::the_script().other_attributes = FILE_ATTRIBUTE_DIRECTORY;
        // Together with the folder attribute above, this lets the steps for empty folders act as
        // well as the forced ones, so a path built on the missing base would show up in the
        // events.
        rec::the_script().other_empty = 1;
        rec::the_script().box_answers = {IDOK, IDNO, IDNO, IDOK};
        EXPECT_EQ(run_session(), 0) << name;
        // The number of boxes equals the number of scripted answers: an unresolved folder neither
        // adds a question nor ends the run before the last box.
        EXPECT_EQ(rec::boxes().size(), 4u) << name;
        for (const std::string& e : rec::events()) {
            for (const char* kind : {"attrs ", "empty? ", "shell FO_DELETE ", "shell FO_MOVE "})
                if (e.rfind(kind, 0) == 0) {
                    // The three characters after the event's kind have to be a drive root. A path
                    // built on an empty base would start with its relative part, such as "Tiv",
                    // and fail here.
                    EXPECT_EQ(e.substr(std::string(kind).size(), 3), "C:\\") << e;
                }
            if (e.rfind("out: ", 0) == 0) {
                // The same rule for printed lines: the text after the label has to start at the
                // drive root, as in "Force delete dir: C:\Users".
                EXPECT_NE(e.find(": C:\\"), std::string::npos) << e;
            }
        }
        const bool documents = std::string(name) == "FOLDERID_Documents";
        const bool local = std::string(name) == "FOLDERID_LocalAppData";
        // Checked in both directions. The rounds in which the folder is resolved have to mention
        // it, so the test cannot pass merely because no step ran.
        EXPECT_EQ(mentions("Documents\\Tivalde"), !documents) << name;
        EXPECT_EQ(mentions("Local\\Kelvor"), !local) << name;
        // This one is checked in one direction only: the program must not be mentioned when its
        // base is unresolved, and the other rounds make no demand.
        EXPECT_FALSE(mentions("Tivalde.exe") && std::string(name) == "FOLDERID_ProgramFilesX86");
        EXPECT_TRUE(rec::boxes().back().text.ends_with(expected::summary_end)) << name;
    }
}

}  // namespace
