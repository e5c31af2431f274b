// Crashes, judged from outside: a child runs one trash or move operation of the POSIX layer and
// aborts at its N-th system call, for every N until the operation completes; the parent then
// checks the disk. Every item is still in place, at its move target, or in the trash with its
// info file (an info file whose item never arrived is tolerated); and the same operation run
// again finishes the job, still losing nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "platform/win32_api.h"
#include "tests/lost/conservation.h"
#include "tests/lost/lost_harness.h"
#include "tests/lost/program_run.h"
#include "fileops/shell_ops.h"
#include "tests/lost/text_forms.h"
#include "tests/support/test_files.h"

namespace lost {
namespace {

void make_folders(const std::string& path) {
    for (std::size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) ::mkdir(path.substr(0, at).c_str(), 0755);
    ::mkdir(path.c_str(), 0755);
}

std::string content(const std::string& tag, int size) {
    std::string s = "kill sweep " + tag + "\n";
    std::mt19937 rng(static_cast<unsigned>(tag.size() * 131 + static_cast<std::size_t>(size)));
    while (static_cast<int>(s.size()) < size) s.push_back(static_cast<char>(rng() & 0xFF));
    return s;
}

// The program's form of a path below Documents: the folder, then backslashes.
std::u16string windows_form(const sandbox& sb, const std::string& below_documents) {
    std::string p = below_documents;
    for (char& c : p)
        if (c == '/') c = '\\';
    return utf16(sb.documents + "\\" + p);
}

struct scenario {
    const char* name;
    // Builds the world below Documents and says what to run and which moves it may make.
    void (*build)(const sandbox& sb, shell_job& job, std::vector<move_rule>& moves);
    const char* second_file_system = nullptr;  // a folder below Documents mounted as a tmpfs
};

void trash_a_tree(const sandbox& sb, shell_job& job, std::vector<move_rule>&) {
    const std::string db = sb.documents + "/Tivalde/Lark Beta/Database";
    make_folders(db + "/nested/deeper");
    write_file(db + "/history-1.db", content("history", 3000));
    write_file(db + "/user-1.db-wal", content("wal", 700));
    write_file(db + "/nested/deeper/x.bin", content("x", 90));
    ::symlink((sb.outside + "/kept.wav").c_str(), (db + "/outside link").c_str());
    write_file(sb.outside + "/kept.wav", content("outside", 100));
    job = {FO_DELETE, windows_form(sb, "Tivalde/Lark Beta/Database"), u"", recycle_flags};
}

void trash_a_file_whose_name_is_taken(const sandbox& sb, shell_job& job, std::vector<move_rule>&) {
    const std::string folder = sb.documents + "/Tivalde/Summit Beta/Database";
    make_folders(folder);
    write_file(folder + "/Preferences.db-wal", content("prefs wal", 1200));
    // The name is taken in the trash twice: by an item without its info file, and by an info
    // file without its item.
    make_folders(sb.trash + "/files");
    make_folders(sb.trash + "/info");
    write_file(sb.trash + "/files/Preferences.db-wal", content("orphan item", 50));
    write_file(sb.trash + "/info/Preferences.2.db-wal.trashinfo",
               "[Trash Info]\nPath=/gone/Preferences.db-wal\nDeletionDate=2026-01-01T00:00:00\n");
    job = {FO_DELETE, windows_form(sb, "Tivalde/Summit Beta/Database/Preferences.db-wal"), u"", recycle_flags};
}

void merge_with_clashes(const sandbox& sb, shell_job& job, std::vector<move_rule>& moves) {
    const std::string from = sb.documents + "/Tivalde/Lark/Sound Banks";
    const std::string to = sb.documents + "/Tivalde/Sound Banks";
    make_folders(from + "/kept folder");
    make_folders(to);
    write_file(from + "/Kick.wav", content("kick new", 2500));
    write_file(from + "/Snare.wav", content("snare new", 1800));
    write_file(from + "/.hidden", content("hidden", 10));
    write_file(from + "/kept folder/inside.wav", content("inside", 400));
    ::symlink((sb.outside + "/pad.wav").c_str(), (from + "/pad link.wav").c_str());
    write_file(sb.outside + "/pad.wav", content("pad", 300));
    write_file(to + "/Kick.wav", content("kick old", 2100));  // clashes, answered Yes
    write_file(to + "/Snare.wav", content("snare old", 900));
    job = {FO_MOVE, windows_form(sb, "Tivalde/Lark/Sound Banks") + u"\\*.*", windows_form(sb, "Tivalde/Sound Banks"), move_flags};
    moves.push_back({true, from, to});
}

void move_to_a_folder_to_make(const sandbox& sb, shell_job& job, std::vector<move_rule>& moves) {
    const std::string from = sb.documents + "/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json";
    const std::string to = sb.documents + "/Tivalde/Summit Beta/Settings/0.9.4/settings-1.json";
    make_folders(parent_of(from));
    write_file(from, content("settings", 5000));
    job = {FO_MOVE, windows_form(sb, "Tivalde Beta/Summit/0.9/0.9.4/settings-1.json"),
           windows_form(sb, "Tivalde/Summit Beta/Settings/0.9.4/settings-1.json"), move_flags};
    moves.push_back({false, from, to});
}

void merge_across_file_systems(const sandbox& sb, shell_job& job, std::vector<move_rule>& moves) {
    const std::string from = sb.documents + "/Tivalde/Summit/Sound Banks";
    const std::string to = sb.documents + "/Tivalde/Sound Banks";  // a tmpfs, mounted by the test
    make_folders(from);
    write_file(from + "/Big.wav", content("big", 200000));
    write_file(from + "/Small.wav", content("small", 20));
    ::symlink("../elsewhere", (from + "/link.wav").c_str());
    job = {FO_MOVE, windows_form(sb, "Tivalde/Summit/Sound Banks") + u"\\*.*", windows_form(sb, "Tivalde/Sound Banks"), move_flags};
    moves.push_back({true, from, to});
}

const scenario scenarios[] = {
    {"trash a folder tree", trash_a_tree},
    {"trash a file whose name is taken in the trash", trash_a_file_whose_name_is_taken},
    {"merge a folder's files, clashes answered Yes", merge_with_clashes},
    {"move a file to a folder yet to be made", move_to_a_folder_to_make},
    {"merge across file systems", merge_across_file_systems, "Tivalde/Sound Banks"},
    {"move a file across file systems to a folder yet to be made", move_to_a_folder_to_make, "Tivalde Beta/Summit"},
};

struct world_of_scenario {
    sandbox sb;
    shell_job job;
    std::vector<move_rule> moves;
    world before;
    std::string skip;
};

world_of_scenario build(const scenario& s) {
    world_of_scenario w;
    std::mt19937_64 rng(7);
    // A clash on a second file system sends the file in the way to that file system's own
    // trash, which is watched.
    std::vector<std::string> second;
    if (s.second_file_system) second.push_back(s.second_file_system);
    w.skip = make_own_sandbox(rng, second, w.sb);
    if (w.sb.root.empty()) return w;
    s.build(w.sb, w.job, w.moves);
    w.before = observe(w.sb);
    return w;
}

void tear_down(const world_of_scenario& w) { remove_sandbox(w.sb); }

run_record run_job(const world_of_scenario& w, long abort_at) {
    run_setup setup;
    setup.operation = &w.job;
    setup.no_disk_sync = true;
    setup.clock_stands = true;
    for (int i = 0; i < 50; ++i) setup.terminal_lines += "y\n";
    if (abort_at > 0) {
        setup.fault.nth = abort_at;
        setup.fault.abort_process = true;
    }
    return run_program(w.sb, setup);
}

// Whether the operation's work is all done: every item it acts on has left its place.
std::vector<std::string> unfinished(const world_of_scenario& w, const conservation_result& kept) {
    std::vector<std::string> left;
    const std::string from = posix_form(utf8(w.job.from));
    for (const auto& [p, where] : kept.placements) {
        if (where.kind != placement_kind::in_place) continue;
        const entry& e = w.before.items.at(p);
        bool acted_on = false;
        if (w.job.function == FO_DELETE) acted_on = is_at_or_below(p, from);
        for (const move_rule& m : w.moves) {
            if (m.contents && parent_of(p) == m.source && e.kind != entry_kind::folder) {
                // Links to folders stay under FOF_FILESONLY.
                struct stat st {};
                acted_on = !(e.kind == entry_kind::link && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
            }
            if (!m.contents && p == m.source) acted_on = true;
        }
        if (acted_on) left.push_back(p);
    }
    return left;
}

class KillSweep : public ::testing::TestWithParam<int> {};

TEST_P(KillSweep, AtEverySystemCallOfTheOperation) {
    const scenario& s = scenarios[GetParam()];
    if (s.second_file_system)
        if (const std::string why = why_no_private_mounts(); !why.empty()) GTEST_SKIP() << why;
    // The clean operation, for its length.
    world_of_scenario clean = build(s);
    if (!clean.skip.empty()) {
        tear_down(clean);
        GTEST_SKIP() << clean.skip;
    }
    const run_record whole = run_job(clean, 0);
    ASSERT_TRUE(whole.exited) << s.name;
    EXPECT_EQ(whole.shell_result, 0) << s.name;
    const conservation_result done = check_conservation(clean.sb, clean.before, observe(clean.sb), clean.moves, true);
    EXPECT_TRUE(done.problems.empty()) << s.name << ": " << (done.problems.empty() ? "" : done.problems.front());
    EXPECT_TRUE(unfinished(clean, done).empty()) << s.name << ": the clean operation left work";
    const long calls = whole.layer_calls;
    tear_down(clean);

    long kills = 0, orphans = 0, orphans_left = 0, partial = 0, duplicates = 0;
    for (long n = 1; n <= calls + 1; ++n) {
        world_of_scenario w = build(s);
        const run_record killed = run_job(w, n);
        const world after_kill = observe(w.sb);
        std::vector<std::string> problems;
        if (n <= calls && (killed.exited || killed.signal != SIGABRT))
            problems.push_back("the child was not killed at its system call");
        if (n > calls && !killed.exited) problems.push_back("a kill past the last call fired");
        if (n <= calls && !killed.exited && killed.signal == SIGABRT) ++kills;
        const conservation_result k1 = check_conservation(w.sb, w.before, after_kill, w.moves, false, s.second_file_system != nullptr);
        for (const std::string& p : k1.problems) problems.push_back("after the kill: " + p);
        orphans += static_cast<long>(k1.info_without_item.size());
        partial += k1.partial_copies;
        duplicates += k1.duplicates;

        const run_record again = run_job(w, 0);
        if (!again.exited) problems.push_back("the operation run again did not end normally");
        // A half-made copy the kill left stays litter: the layer cannot tell it from one that
        // another run is still writing.
        const conservation_result k2 = check_conservation(w.sb, w.before, observe(w.sb), w.moves, false, s.second_file_system != nullptr);
        for (const std::string& p : k2.problems) problems.push_back("after running it again: " + p);
        orphans_left += static_cast<long>(k2.info_without_item.size());
        for (const std::string& p : unfinished(w, k2)) problems.push_back("still not done after running it again: " + p);
        if (!problems.empty()) {
            std::string text = std::string(s.name) + ": killed at system call " + std::to_string(n) + " of " +
                               std::to_string(calls) + "\n";
            for (const std::string& p : problems) text += "  - " + p + "\n";
            ADD_FAILURE() << text;
        }
        tear_down(w);
    }
    // A kill that never fired is not a kill: every call of the operation must have ended it.
    EXPECT_GT(calls, 0) << s.name << ": the clean operation made no system call to kill it at";
    EXPECT_EQ(kills, calls) << s.name << ": the operation was killed at " << kills << " of its " << calls
                            << " system calls";
    std::printf("%s: %ld system calls, %ld kills; info files whose item never arrived: %ld (%ld still "
                "there after running it again); half-made copies left: %ld; files whole at both ends: %ld\n",
                s.name, calls, kills, orphans, orphans_left, partial, duplicates);
}

INSTANTIATE_TEST_SUITE_P(Operations, KillSweep, ::testing::Range(0, static_cast<int>(std::size(scenarios))));

}  // namespace
}  // namespace lost
