// Moves onto an external drive through FUSE, exFAT and NTFS, as a real second file system: no
// O_TMPFILE, no permission bits, no rename that refuses to replace, and on exFAT no links. The
// move, a clash answered Yes and No, a kill at sampled calls followed by a second run, and two
// runs at once: each file whole in exactly one place, and no copy of the move left behind.
//
// TIVALDE_DRIVE_KILLS sets how many kill points the sweep samples (default 10), and
// TIVALDE_DRIVE_KILLS=0 kills at every call of the run.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/posix/dialogs/terminal.h"
#include "platform/win32_api.h"
#include "tests/posix/concurrent_runs.h"
#include "tests/posix/fake_terminal.h"
#include "tests/posix/fuse_drive.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace {

constexpr drive_kind drives[] = {drive_kind::exfat, drive_kind::ntfs};

bool is_temporary(const std::string& name) { return name.find(".tivalde-partial-") != std::string::npos; }

// The sandbox and a drive mounted inside it; `from` on the sandbox's own file system.
struct drive_world {
    sandbox box;
    fuse_drive drive;
    fs::path from = box.root / "Lark" / "Sound Banks";
    fs::path to = drive.root / "Sound Banks";
    explicit drive_world(drive_kind kind) : drive(kind, box.root / "drive.img", box.root / "drive") {}
};

#define NEEDS_DRIVES()                                                        \
    if (const std::string why = why_no_drives(); !why.empty()) GTEST_SKIP() << why

std::map<std::string, std::string> bank_files() {
    std::map<std::string, std::string> files;
    for (int i = 0; i < 24; ++i) {
        std::string bytes = "bank " + std::to_string(i) + "\n";
        bytes.resize(static_cast<std::size_t>(1000 + 3000 * i), static_cast<char>('a' + i));
        files["bank-" + std::to_string(i) + ".tbank"] = bytes;
    }
    return files;
}

TEST(fuse_drive, a_move_onto_the_drive_copies_every_file_and_removes_its_sources) {
    NEEDS_DRIVES();
    for (const drive_kind kind : drives) {
        SCOPED_TRACE(drive_name(kind));
        drive_world w(kind);
        ASSERT_EQ(w.drive.error, "");
        write_file(w.from / "a.wav", std::string(300000, 'a'));
        write_file(w.from / "b.wav", "b");
        fs::last_write_time(w.from / "b.wav", fs::file_time_type(std::chrono::seconds(1700000000)));
        fs::create_hard_link(w.from / "b.wav", w.from / "b again.wav");
        const auto mtime = fs::last_write_time(w.from / "b.wav");
        const shell_result r = shell_move(wide_path(w.from) + u"\\*.*", wide_path(w.to));
        EXPECT_EQ(r.code, 0);
        EXPECT_FALSE(r.aborted);
        EXPECT_EQ(listing(w.to), (std::vector<std::string>{"a.wav", "b again.wav", "b.wav"}));
        EXPECT_EQ(read_file(w.to / "a.wav"), std::string(300000, 'a'));
        EXPECT_EQ(read_file(w.to / "b.wav"), "b");
        EXPECT_EQ(read_file(w.to / "b again.wav"), "b");
        EXPECT_EQ(fs::last_write_time(w.to / "b.wav"), mtime);
        // One file again where the drive has links (NTFS); two copies where it has none.
        EXPECT_EQ(fs::equivalent(w.to / "b.wav", w.to / "b again.wav"), kind == drive_kind::ntfs);
        EXPECT_TRUE(listing(w.from).empty());
    }
}

TEST(fuse_drive, a_clash_answered_yes_replaces_through_the_drives_trash_and_no_keeps_both) {
    NEEDS_DRIVES();
    for (const drive_kind kind : drives) {
        for (const bool yes : {true, false}) {
            SCOPED_TRACE(std::string(drive_name(kind)) + (yes ? ", Yes" : ", No"));
            drive_world w(kind);
            ASSERT_EQ(w.drive.error, "");
            fake_terminal tty;
            write_file(w.from / "same.wav", "new");
            write_file(w.from / "other.wav", "other");
            write_file(w.to / "same.wav", "old");
            tty.answer({yes ? "y" : "n"});
            const shell_result r = shell_move(wide_path(w.from) + u"\\*.*", wide_path(w.to));
            EXPECT_EQ(r.code, yes ? 0 : 1223);
            EXPECT_EQ(r.aborted, !yes);
            EXPECT_EQ(listing(w.to), (std::vector<std::string>{"other.wav", "same.wav"}));
            EXPECT_EQ(read_file(w.to / "same.wav"), yes ? "new" : "old");
            EXPECT_EQ(read_file(w.from / "same.wav"), yes ? "" : "new");
            const fs::path trash = w.drive.root / ".Trash-0";
            if (yes) {
                EXPECT_EQ(read_file(trash / "files" / "same.wav"), "old");
                EXPECT_EQ(info_files(trash).size(), 1u);
            } else {
                EXPECT_FALSE(fs::exists(trash / "files" / "same.wav"));
            }
        }
    }
}

// The new folder is a FUSE view of the old one: the file met there has another device and
// inode, the same size, time and bytes, and is the source itself. The move completes as for a
// killed move's copy, with the source in the trash: nothing is removed, so the file stays.
TEST(fuse_drive, a_view_of_the_source_at_the_target_leaves_the_file_in_the_trash) {
    NEEDS_DRIVES();
    sandbox box;
    const fs::path from = box.root / "Documents" / "Tivalde" / "Lark" / "Sound Banks";
    const fs::path to = box.root / "Documents" / "Tivalde" / "Sound Banks";
    std::string kick;
    for (unsigned i = 0; i < 3000000; ++i) kick.push_back(static_cast<char>((i * 2654435761u) >> 24));
    write_file(from / "kick.wav", kick);
    fuse_view view(from, to);
    ASSERT_EQ(view.error, "");
    ASSERT_TRUE(read_file(to / "kick.wav") == kick);
    posix::set_terminal_path_for_tests((box.root / "no terminal").c_str());
    const shell_result r = shell_move(wide_path(from) + u"\\*.*", wide_path(to));
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.aborted);
    EXPECT_TRUE(listing(from).empty());
    EXPECT_TRUE(listing(to).empty());
    EXPECT_EQ(listing(box.trash / "files"), std::vector<std::string>{"kick.wav"});
    EXPECT_TRUE(read_file(box.trash / "files" / "kick.wav") == kick);  // 3 MB: not printed
    const auto infos = info_files(box.trash);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_NE(infos[0].second.find("\nPath=" + (box.root / "Documents" / "Tivalde" / "Lark" / "Sound%20Banks" / "kick.wav").string() + "\n"),
              std::string::npos);
}

// Every file whole in one place, the source or the target; `settled` also wants no copy of the
// move left anywhere in the target. A source whose whole copy a killed run left at the target
// goes to the home trash: it must be whole there; the drive's trash gets none of the move's copies.
std::vector<std::string> problems_with(const drive_world& w, const std::map<std::string, std::string>& files,
                                       bool settled) {
    std::vector<std::string> problems;
    for (const auto& [name, bytes] : files) {
        const bool at_source = fs::exists(w.from / name), at_target = fs::exists(w.to / name);
        // A kill between a copy's arrival and its source's removal leaves both, whole.
        if (!at_source && !at_target) problems.push_back(name + " is lost");
        if (settled && at_source && at_target) problems.push_back(name + " is in both places");
        if (at_source && read_file(w.from / name) != bytes) problems.push_back(name + " is not whole at the source");
        if (at_target && read_file(w.to / name) != bytes) problems.push_back(name + " is not whole at the target");
    }
    for (const std::string& name : listing(w.to))
        if (!files.count(name) && (settled || !is_temporary(name))) problems.push_back("left in the target: " + name);
    for (const std::string& name : listing(w.box.trash / "files")) {
        const auto file = files.find(name);
        if (file == files.end() || read_file(w.box.trash / "files" / name) != file->second)
            problems.push_back("not a whole source in the home trash: " + name);
    }
    for (const std::string& name : listing(w.drive.root / ".Trash-0" / "files"))
        problems.push_back("in the drive's trash: " + name);
    return problems;
}

// A killed run, then a second run that no one answers (each clash box counts as Cancel) or that
// says Yes to every clash. The sources bear sub-second times, which neither drive keeps whole:
// the second run must still know the first one's whole copies.
TEST(fuse_drive, a_move_killed_anywhere_then_run_again_leaves_each_file_once_and_no_copy_behind) {
    NEEDS_DRIVES();
    const char* knob = std::getenv("TIVALDE_DRIVE_KILLS");
    const long samples = knob ? std::atol(knob) : 10;
    const std::map<std::string, std::string> files = bank_files();
    for (const drive_kind kind : drives) {
        SCOPED_TRACE(drive_name(kind));
        drive_world w(kind);
        ASSERT_EQ(w.drive.error, "");
        const move_paths paths{w.from.string(), w.to.string(), (w.box.root / "no terminal").string()};
        const auto lay_out = [&] {
            fs::remove_all(w.to);
            fs::remove_all(w.box.trash);
            fs::remove_all(w.drive.root / ".Trash-0");
            fs::create_directories(w.to);
            long n = 0;
            for (const auto& [name, bytes] : files) {
                write_file(w.from / name, bytes);
                const struct timespec written = {1700000001 + n, 123456789 + 1000 * n};
                const struct timespec times[2] = {written, written};
                ::utimensat(AT_FDCWD, (w.from / name).c_str(), times, 0);
                ++n;
            }
        };
        lay_out();
        concurrent_run whole = start_run(paths, {});
        finish(whole);
        ASSERT_EQ(whole.result, 0);
        ASSERT_GT(whole.calls, 0);
        const long stride = samples > 0 ? std::max(1L, whole.calls / samples) : 1;
        long failed = 0, tried = 0;
        for (long at = 1 + whole.calls % stride; at <= whole.calls; at += stride) {
            for (const bool yes : {false, true}) {
                lay_out();
                run_options killed;
                killed.abort_at = at;
                concurrent_run first = start_run(paths, killed);
                finish(first);
                std::vector<std::string> problems;
                if (!first.killed) problems.push_back("the first run was not killed");
                for (const std::string& p : problems_with(w, files, false)) problems.push_back("after the kill: " + p);
                run_options again_options;
                if (yes) again_options.flags |= FOF_NOCONFIRMATION;
                concurrent_run again = start_run(paths, again_options);
                finish(again);
                for (const std::string& p : problems_with(w, files, true)) problems.push_back("after the second run: " + p);
                ++tried;
                if (!problems.empty()) {
                    ++failed;
                    std::string text = "killed at system call " + std::to_string(at) + " of " + std::to_string(whole.calls) +
                                       (yes ? ", then Yes to every clash\n" : ", then no answer\n");
                    for (const std::string& p : problems) text += "  - " + p + "\n";
                    ADD_FAILURE() << text;
                }
            }
        }
        EXPECT_EQ(failed, 0) << "of " << tried << " kills";
    }
}

// Killed at its first removal of a name: on NTFS the copy then bears its own name and its
// temporary one (the rename goes by a link there), on exFAT it is in place and the source still
// there. A second run that no one answers completes the move: the source goes to the home trash
// and the target holds the file alone, no temporary name beside it.
TEST(fuse_drive, a_move_killed_at_its_first_removal_is_completed_by_the_next_run) {
    NEEDS_DRIVES();
    const std::string kick(200000, 'k');
    for (const drive_kind kind : drives) {
        SCOPED_TRACE(drive_name(kind));
        drive_world w(kind);
        ASSERT_EQ(w.drive.error, "");
        write_file(w.from / "kick.wav", kick);
        const struct timespec written[2] = {{1700000001, 123456789}, {1700000001, 123456789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (w.from / "kick.wav").c_str(), written, 0), 0);
        fs::create_directories(w.to);
        const move_paths paths{w.from.string(), w.to.string(), (w.box.root / "no terminal").string()};
        concurrent_run first = start_run(paths, {hold_point::removal, true, false, false});
        finish(first);
        EXPECT_TRUE(first.killed);
        concurrent_run second = start_run(paths, {});
        finish(second);
        EXPECT_EQ(second.result, 0);
        EXPECT_EQ(listing(w.to), std::vector<std::string>{"kick.wav"});
        EXPECT_TRUE(read_file(w.to / "kick.wav") == kick);
        EXPECT_TRUE(listing(w.from).empty());
        EXPECT_EQ(listing(w.box.trash / "files"), std::vector<std::string>{"kick.wav"});
        EXPECT_TRUE(read_file(w.box.trash / "files" / "kick.wav") == kick);
        EXPECT_FALSE(fs::exists(w.drive.root / ".Trash-0" / "files"));
    }
}

// The first run has its whole copy under a temporary name and waits for its sync; a second run,
// started meanwhile, is killed with its own copy still empty; then the first goes on.
TEST(fuse_drive, two_runs_at_once_lose_nothing) {
    NEEDS_DRIVES();
    const std::map<std::string, std::string> files = bank_files();
    for (const drive_kind kind : drives) {
        SCOPED_TRACE(drive_name(kind));
        drive_world w(kind);
        ASSERT_EQ(w.drive.error, "");
        for (const auto& [name, bytes] : files) write_file(w.from / name, bytes);
        fs::create_directories(w.to);
        const move_paths paths{w.from.string(), w.to.string(), (w.box.root / "no terminal").string()};
        concurrent_run first = start_run(paths, {hold_point::sync, false, false, false});
        ASSERT_TRUE(wait_until_held(first));
        concurrent_run second = start_run(paths, {hold_point::copy, true, false, false});
        finish(second);
        let_go(first);
        finish(first);
        const std::vector<std::string> problems = problems_with(w, files, false);
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
}

// A few hundred files, listed as soon as the move returns: the target holds them and nothing
// else. (A FUSE file system keeps a removed name of a file still open as a hidden file until
// it is closed, and closes reach it late.)
TEST(fuse_drive, a_move_of_many_files_leaves_nothing_else_in_the_target) {
    NEEDS_DRIVES();
    for (const drive_kind kind : drives) {
        SCOPED_TRACE(drive_name(kind));
        drive_world w(kind);
        ASSERT_EQ(w.drive.error, "");
        std::vector<std::string> names;
        for (int i = 0; i < 300; ++i) names.push_back("bank-" + std::to_string(1000 + i) + ".tbank");
        for (const std::string& name : names) write_file(w.from / name, std::string(4096, 'b'));
        const shell_result r = shell_move(wide_path(w.from) + u"\\*.*", wide_path(w.to));
        EXPECT_EQ(r.code, 0);
        const std::vector<std::string> arrived = listing(w.to);
        EXPECT_EQ(arrived, names);
        EXPECT_TRUE(listing(w.from).empty());
    }
}

}  // namespace
