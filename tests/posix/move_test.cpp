// FO_MOVE: which entries a pattern takes, where they go, and that nothing is ever replaced
// silently or lost, across file systems too.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix/syscalls.h"
#include "platform/posix/wildcard.h"
#include "platform/posix/win32_errors.h"
#include "tests/posix/fake_terminal.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/posix/test_files.h"
#include "tests/posix/tree_listing.h"

namespace {

using posix::sys;

TEST(wildcard, windows_matching_rules) {
    struct match_case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const match_case cases[] = {
        {"*.*", "a.wav", true},      {"*.*", "noext", true},       {"*.*", ".hidden", true},
        {"*.*", "a.b.c", true},      {"*", "anything", true},      {"*.wav", "A.WAV", true},
        {"*.wav", "a.wave", false},  {"*.wav", "wav", false},      {"?.db", "a.db", true},
        {"?.db", "ab.db", false},    {"?.db", "\xC3\xA9.db", true}, {"a*b", "axxb", true},
        {"a*b", "axxbc", false},     {"user-1.*", "user-1", true}, {"user-1.*", "user-1.db", true},
        {"user-1.*", "user-2.db", false},
    };
    for (const match_case& c : cases)
        EXPECT_EQ(posix::wildcard_matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

struct move_fixture : ::testing::Test {
    sandbox box;
    fs::path src = box.root / "Documents" / "Tivalde" / "Lark" / "Sound Banks";
    fs::path dst = box.root / "Documents" / "Tivalde" / "Sound Banks";
    std::u16string pattern() const { return wide_path(box.root / "Documents") + u"\\Tivalde\\Lark\\Sound Banks\\*.*"; }
    std::u16string target() const { return wide_path(box.root / "Documents") + u"\\Tivalde\\Sound Banks"; }
};

TEST_F(move_fixture, files_only_moves_every_file_and_leaves_folders) {
    write_file(src / "a.wav", "a");
    write_file(src / "noext", "n");
    write_file(src / ".hidden", "h");
    write_file(src / "sub" / "deep.wav", "d");
    write_file(box.root / "elsewhere" / "t.wav", "t");
    fs::create_directories(box.root / "elsewhere" / "folder");
    fs::create_symlink(box.root / "elsewhere" / "t.wav", src / "link to file");
    fs::create_symlink(box.root / "elsewhere" / "folder", src / "link to folder");
    fs::create_symlink("nowhere", src / "dangling");
    const shell_result r = shell_move(pattern(), target());
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(listing(dst), (std::vector<std::string>{
                                ".hidden", "a.wav", "dangling -> nowhere",
                                "link to file -> " + (box.root / "elsewhere" / "t.wav").string(), "noext"}));
    EXPECT_EQ(listing(src), (std::vector<std::string>{
                                "link to folder -> " + (box.root / "elsewhere" / "folder").string(), "sub/",
                                "sub/deep.wav"}));
    EXPECT_EQ(read_file(dst / "a.wav"), "a");
    EXPECT_EQ(read_file(box.root / "elsewhere" / "t.wav"), "t");  // the link moved, not its target
}

TEST_F(move_fixture, without_files_only_folders_move_whole) {
    write_file(src / "a.wav", "a");
    write_file(src / "sub" / "deep.wav", "d");
    EXPECT_EQ(shell_move(pattern(), target(), FOF_NOCONFIRMMKDIR).code, 0);
    EXPECT_EQ(listing(dst), (std::vector<std::string>{"a.wav", "sub/", "sub/deep.wav"}));
    EXPECT_TRUE(listing(src).empty());
}

TEST_F(move_fixture, a_pattern_that_takes_nothing_creates_nothing) {
    fs::create_directories(src / "only" / "folders");
    const shell_result r = shell_move(pattern(), target());
    EXPECT_EQ(r.code, posix::win_error_file_not_found);
    EXPECT_FALSE(fs::exists(dst));
    EXPECT_EQ(shell_move(wide_path(box.root / "missing") + u"\\*.*", target()).code, posix::win_error_file_not_found);
    EXPECT_FALSE(fs::exists(dst));
}

TEST_F(move_fixture, the_target_folder_is_made_with_its_parents) {
    write_file(src / "a.wav", "a");
    const fs::path deep = box.root / "new" / "deeper" / "Sound Banks";
    EXPECT_EQ(shell_move(pattern(), wide_path(box.root / "new") + u"\\deeper\\Sound Banks").code, 0);
    EXPECT_EQ(read_file(deep / "a.wav"), "a");
}

TEST_F(move_fixture, a_single_file_to_a_full_name_or_into_a_folder) {
    const fs::path old_db = box.root / "Documents" / "Tivalde Beta" / "Summit" / "0.9" / "user-1.db";
    write_file(old_db, "db");
    const fs::path new_db = box.root / "Documents" / "Tivalde" / "Summit Beta" / "Databases" / "0.9" / "user-1.db";
    EXPECT_EQ(shell_move(wide_path(box.root / "Documents") + u"\\Tivalde Beta\\Summit\\0.9\\user-1.db",
                         wide_path(box.root / "Documents") + u"\\Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db")
                  .code,
              0);
    EXPECT_EQ(read_file(new_db), "db");
    EXPECT_FALSE(fs::exists(old_db));

    write_file(box.root / "one.json", "j");
    fs::create_directories(box.root / "into");
    EXPECT_EQ(shell_move(wide_path(box.root / "one.json"), wide_path(box.root / "into")).code, 0);
    EXPECT_EQ(read_file(box.root / "into" / "one.json"), "j");
}

TEST_F(move_fixture, a_missing_source_fails_before_anything_is_made) {
    const shell_result r = shell_move(wide_path(box.root / "no.db"), wide_path(box.root / "a" / "b" / "no.db"));
    EXPECT_EQ(r.code, posix::win_error_file_not_found);
    EXPECT_FALSE(fs::exists(box.root / "a"));
}

TEST_F(move_fixture, a_link_moves_as_a_link) {
    write_file(box.root / "real" / "data.db", "real");
    fs::create_directory_symlink(box.root / "real", box.root / "linkdir");
    EXPECT_EQ(shell_move(wide_path(box.root / "linkdir"), wide_path(box.root / "moved")).code, 0);
    EXPECT_TRUE(fs::is_symlink(box.root / "moved"));
    EXPECT_EQ(read_file(box.root / "real" / "data.db"), "real");
}

TEST_F(move_fixture, a_clash_asks_and_yes_sends_the_old_file_to_the_trash) {
    fake_terminal tty;
    write_file(src / "same.wav", "new");
    write_file(src / "other.wav", "other");
    write_file(dst / "same.wav", "old");
    tty.type("y\n");
    const shell_result r = shell_move(pattern(), target());
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(read_file(dst / "same.wav"), "new");
    EXPECT_EQ(read_file(dst / "other.wav"), "other");
    EXPECT_EQ(read_file(box.trash / "files" / "same.wav"), "old");
    ASSERT_EQ(info_files(box.trash).size(), 1u);
    EXPECT_NE(info_files(box.trash)[0].second.find("\nPath=" + (box.root / "Documents" / "Tivalde" / "Sound%20Banks" / "same.wav").string() + "\n"), std::string::npos);
    EXPECT_EQ(tty.drawn(),
              "== Moving contents ==\n(!) The destination folder already holds a file named \"same.wav\".\n\n"
              "Yes moves this one in and sends the existing file to the trash.\n"
              "No skips this file. Cancel stops the move.\n[Y]es / [N]o / [C]ancel: ");
}

TEST_F(move_fixture, no_skips_the_file_and_marks_the_move_aborted) {
    fake_terminal tty;
    write_file(src / "same.wav", "new");
    write_file(src / "other.wav", "other");
    write_file(dst / "same.wav", "old");
    tty.type("n\n");
    const shell_result r = shell_move(pattern(), target());
    EXPECT_EQ(r.code, posix::win_error_cancelled);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(read_file(dst / "same.wav"), "old");
    EXPECT_EQ(read_file(src / "same.wav"), "new");
    EXPECT_EQ(read_file(dst / "other.wav"), "other");
    EXPECT_FALSE(fs::exists(box.trash / "files"));
}

TEST_F(move_fixture, cancel_or_no_terminal_stops_and_replaces_nothing) {
    for (const bool with_terminal : {true, false}) {
        sandbox inner;
        const fs::path s = inner.root / "s", d = inner.root / "d";
        for (int i = 0; i < 20; ++i) write_file(s / ("f" + std::to_string(i)), "new " + std::to_string(i));
        for (int i = 0; i < 20; i += 2) write_file(d / ("f" + std::to_string(i)), "old " + std::to_string(i));
        std::unique_ptr<fake_terminal> tty;
        if (with_terminal) {
            tty = std::make_unique<fake_terminal>();
            tty->type("c\n");
        } else {
            posix::set_terminal_path_for_tests((inner.root / "no terminal").c_str());
        }
        const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
        EXPECT_EQ(r.code, posix::win_error_cancelled);
        EXPECT_TRUE(r.aborted);
        int moved = 0;
        for (int i = 0; i < 20; ++i) {
            const std::string name = "f" + std::to_string(i);
            if (i % 2 == 0) {
                EXPECT_EQ(read_file(d / name), "old " + std::to_string(i));
            }
            const bool at_source = read_file(s / name) == "new " + std::to_string(i);
            const bool at_target = i % 2 == 1 && read_file(d / name) == "new " + std::to_string(i);
            EXPECT_NE(at_source, at_target) << name;
            moved += at_target;
        }
        EXPECT_LT(moved, 10);  // it stopped at the first clash
    }
}

TEST_F(move_fixture, two_names_of_one_file_are_never_replaced_by_each_other) {
    write_file(box.root / "a" / "x.db", "one");
    fs::create_directories(box.root / "b");
    fs::create_hard_link(box.root / "a" / "x.db", box.root / "b" / "x.db");
    posix::set_terminal_path_for_tests((box.root / "no terminal").c_str());
    const shell_result r = shell_move(wide_path(box.root / "a" / "x.db"), wide_path(box.root / "b" / "x.db"));
    EXPECT_EQ(r.code, posix::win_error_same_file);
    EXPECT_EQ(read_file(box.root / "a" / "x.db"), "one");
    EXPECT_EQ(read_file(box.root / "b" / "x.db"), "one");
    EXPECT_EQ(shell_move(wide_path(box.root / "a") + u"\\*.*", wide_path(box.root / "a")).code, posix::win_error_same_file);
}

TEST_F(move_fixture, a_folder_in_the_way_is_never_replaced) {
    write_file(src / "kit", "file");
    fs::create_directories(dst / "kit" / "inside");
    const shell_result r = shell_move(pattern(), target());
    EXPECT_EQ(r.code, posix::win_error_already_exists);
    EXPECT_EQ(read_file(src / "kit"), "file");
    EXPECT_TRUE(fs::is_directory(dst / "kit" / "inside"));
}

// Across file systems, forced here by EXDEV from the first rename.
TEST_F(move_fixture, across_file_systems_copy_sync_rename_then_remove) {
    write_file(src / "a.wav", std::string(300000, 'a'));
    write_file(src / "b.wav", "b");
    chmod((src / "b.wav").c_str(), 0640);
    fs::last_write_time(src / "b.wav", fs::file_time_type(std::chrono::seconds(1700000000)) );
    fs::create_symlink("a.wav", src / "link");
    const auto mtime = fs::last_write_time(src / "b.wav");
    posix::reset_syscall_counts();
    posix::fail_syscall(sys::renameat2, 1, EXDEV);
    const shell_result r = shell_move(pattern(), target());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(listing(dst), (std::vector<std::string>{"a.wav", "b.wav", "link -> a.wav"}));
    EXPECT_EQ(read_file(dst / "a.wav"), std::string(300000, 'a'));
    EXPECT_EQ(fs::status(dst / "b.wav").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fs::last_write_time(dst / "b.wav"), mtime);
    EXPECT_TRUE(listing(src).empty());
    EXPECT_EQ(posix::syscall_count(sys::fsync), 2 + 3);  // each copied file, and the folder after each placement
}

TEST_F(move_fixture, a_failed_copy_leaves_the_source_and_no_partial_file) {
    const int errors[] = {ENOSPC, EIO, EROFS, EACCES};
    const sys kinds[] = {sys::write, sys::fsync, sys::openat, sys::renameat2, sys::unlinkat, sys::read, sys::close};
    for (const sys kind : kinds) {
        for (const int error : errors) {
            sandbox inner;
            const fs::path s = inner.root / "s", d = inner.root / "d";
            write_file(s / "only.wav", "precious");
            posix::reset_syscall_counts();
            posix::fail_syscall(sys::renameat2, 1, EXDEV);
            posix::fail_syscall(kind, kind == sys::renameat2 ? 2 : 1, error);
            const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
            posix::reset_syscall_faults();
            SCOPED_TRACE(std::string(posix::syscall_name(kind)) + " errno " + std::to_string(error));
            const bool at_source = read_file(s / "only.wav") == "precious";
            const bool at_target = read_file(d / "only.wav") == "precious";
            EXPECT_TRUE(at_source || at_target);
            EXPECT_EQ(r.code == 0, at_target && !at_source);
            for (const std::string& e : listing(d)) EXPECT_EQ(e.find(".tivalde-partial"), std::string::npos) << e;
        }
    }
}

TEST_F(move_fixture, a_clash_across_file_systems_asks_too) {
    fake_terminal tty;
    write_file(src / "same.wav", "new");
    write_file(dst / "same.wav", "old");
    posix::reset_syscall_counts();
    posix::fail_syscall(sys::renameat2, 1, EXDEV);
    tty.type("n\n");
    const shell_result r = shell_move(pattern(), target());
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(read_file(dst / "same.wav"), "old");
    EXPECT_EQ(read_file(src / "same.wav"), "new");
    EXPECT_EQ(listing(dst), std::vector<std::string>{"same.wav"});
}

TEST_F(move_fixture, a_real_second_file_system) {
    if (!running_as_root()) GTEST_SKIP() << "needs root for a private mount namespace and a tmpfs";
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    fs::create_directories(dst);
    ASSERT_EQ(mount("tmpfs", dst.c_str(), "tmpfs", 0, "size=8m"), 0);
    write_file(src / "a.wav", "a");
    write_file(src / "b.wav", "b");
    const shell_result r = shell_move(pattern(), target());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(read_file(dst / "a.wav"), "a");
    EXPECT_EQ(read_file(dst / "b.wav"), "b");
    EXPECT_TRUE(listing(src).empty());
    umount2(dst.c_str(), MNT_DETACH);
}

// The clock the progress line reads, moved on 40 ms at each reading.
long fake_ms = 0;
int advancing_clock(clockid_t, struct timespec* tp) {
    fake_ms += 40;
    tp->tv_sec = fake_ms / 1000;
    tp->tv_nsec = (fake_ms % 1000) * 1000000;
    return 0;
}

TEST_F(move_fixture, a_long_move_shows_one_progress_line_and_clears_it) {
    fake_terminal tty;
    for (int i = 0; i < 1500; ++i) write_file(src / ("s" + std::to_string(i) + ".wav"), "x");
    fake_ms = 0;
    posix::syscalls().clock_gettime = advancing_clock;
    EXPECT_EQ(shell_move(pattern(), target()).code, 0);
    const std::string drawn = tty.drawn();
    ASSERT_GE(drawn.size(), 4u);
    EXPECT_EQ(drawn.substr(0, 17), "\rMoving contents:");
    EXPECT_NE(drawn.find(" of 1,500 files\x1b[K"), std::string::npos);
    EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\x1b[K");
    EXPECT_EQ(drawn.find('\n'), std::string::npos);
    EXPECT_EQ(listing(dst).size(), 1500u);
}

// A clock that never moves: a quick move, however loaded the machine running the test.
int standing_clock(clockid_t, struct timespec* tp) {
    tp->tv_sec = 1;
    tp->tv_nsec = 0;
    return 0;
}

TEST_F(move_fixture, a_quick_move_draws_nothing_and_costs_about_one_call_per_file) {
    fake_terminal tty;
    const int files = 3000;
    for (int i = 0; i < files; ++i) write_file(src / ("s" + std::to_string(i) + ".wav"), "x");
    posix::syscalls().clock_gettime = standing_clock;
    posix::reset_syscall_counts();
    EXPECT_EQ(shell_move(pattern(), target()).code, 0);
    EXPECT_EQ(tty.drawn(), "");
    EXPECT_EQ(posix::syscall_count(sys::renameat2), files);
    EXPECT_LE(posix::syscall_total(), files * 12 / 10);
    EXPECT_LE(posix::syscall_count(sys::clock_gettime), files / 16 + 2);
}

}  // namespace
