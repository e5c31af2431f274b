// FO_MOVE: which entries a pattern takes, where they go, and that nothing is ever replaced
// silently or lost, across file systems too.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/move/clash_question.h"
#include "platform/posix/move/wildcard.h"
#include "platform/posix/kernel/win32_errors.h"
#include "tests/posix/fake_terminal.h"
#include "tests/posix/advancing_clock.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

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

// A sandbox of its own with the two folders of a move and a terminal to answer its boxes.
struct clash_world {
    sandbox inner;
    fs::path s = inner.root / "Lark" / "Sound Banks";
    fs::path d = inner.root / "Sound Banks";
    fake_terminal tty;
};

// The clash box for `name`, as drawn up to its prompt, with the facts of the file in the way and
// of the one moved ("3 bytes, modified 2023-11-14 22:13:20").
std::string replace_question(const std::string& name, const std::string& existing, const std::string& moved) {
    return "== Moving contents ==\n(!) The destination folder already holds a file named \"" + name + "\".\n\n"
           "Existing file: " + existing + "\nThis file: " + moved + "\n\n"
           "Yes moves this one in and sends the existing file to the trash.\n"
           "No skips this file and keeps both. Cancel stops the move.\n[Y]es / [N]o / [C]ancel: ";
}

// Gives a file a modification time of whole seconds, so that the clash box's facts are known.
void set_whole_seconds(const fs::path& p, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}
constexpr time_t older = 1700000000;  // 2023-11-14 22:13:20 UTC
constexpr time_t newer = 1766300000;  // 2025-12-21 06:53:20 UTC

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

// Sources and targets with ".." in them go where the kernel resolves them: through the real
// folders, so after a link ".." leads to the link target's parent. A ".." through a missing
// folder names nothing, and a source whose last component is "." or ".." names no item.
TEST_F(move_fixture, paths_through_dotdot_move_as_the_kernel_resolves_them) {
    struct dotdot_case {
        const char* label;
        const char* from;  // below the sandbox root
        const char* to;
        int code;
        std::vector<std::string> moved;  // the listing of "into" afterwards
    };
    const dotdot_case cases[] = {
        {"a source through a folder", "detour\\..\\one.json", "into", 0, {"one.json"}},
        {"a source through a link", "link\\..\\one.json", "into", 0, {"one.json"}},
        {"a target through a folder", "one.json", "detour\\..\\into", 0, {"one.json"}},
        {"a target through a link", "one.json", "link\\..\\..\\into", 0, {"one.json"}},  // real/sub/../..
        {"a new full name through a folder", "one.json", "detour\\..\\into\\renamed.json", 0, {"renamed.json"}},
        {"a pattern's folder through a folder", "detour\\..\\banks\\*.*", "into", 0, {"a.wav"}},
        {"a pattern's folder ending in ..", "banks\\sub\\..\\*.*", "into", 0, {"a.wav"}},
        {"a target folder ending in ..", "one.json", "into\\sub\\..", 0, {"one.json"}},
        {"a source through a missing folder", "missing\\..\\one.json", "into", posix::win_error_file_not_found, {}},
        {"a source ending in ..", "banks\\sub\\..", "into", posix::win_error_invalid_name, {}},
        {"a source ending in .", "banks\\.", "into", posix::win_error_invalid_name, {}},
        {"a new full name ending in .", "one.json", "into\\new\\.", posix::win_error_invalid_name, {}},
    };
    for (const dotdot_case& c : cases) {
        SCOPED_TRACE(c.label);
        sandbox here;
        const fs::path& root = here.root;
        write_file(root / "one.json", "root one");
        write_file(root / "real" / "one.json", "real one");
        write_file(root / "banks" / "a.wav", "a");
        fs::create_directories(root / "banks" / "sub");
        fs::create_directories(root / "detour");
        fs::create_directories(root / "real" / "sub");
        fs::create_directories(root / "into" / "sub");
        fs::create_directory_symlink(root / "real" / "sub", root / "link");
        const std::vector<std::string> before = listing(root);
        const std::u16string from = wide_path(root) + u"\\" + fs::path(c.from).u16string();
        const std::u16string to = wide_path(root) + u"\\" + fs::path(c.to).u16string();
        const shell_result r = shell_move(from, to);
        EXPECT_EQ(r.code, c.code);
        if (c.code != 0) {
            EXPECT_EQ(listing(root), before);
            continue;
        }
        std::vector<std::string> into = c.moved;
        into.push_back("sub/");
        EXPECT_EQ(listing(root / "into"), into);
        const bool through_link = std::string(c.from).rfind("link", 0) == 0;
        const std::string arrived = c.moved.front() == "a.wav" ? "a" : through_link ? "real one" : "root one";
        EXPECT_EQ(read_file(root / "into" / c.moved.front()), arrived);
        // The other one.json stays where it was.
        EXPECT_EQ(read_file(through_link ? root / "one.json" : root / "real" / "one.json"),
                  through_link ? "root one" : "real one");
    }
}

// What Yes and No to a clash leave, within one file system and across two (forced by EXDEV from
// the first rename): Yes sends the old file to the trash, under the Path it had, and moves the
// new one in; No, and Enter (No is the default), leave both where they were and mark the move
// aborted. Either way the other file moves, and the box is the same: it names the file and
// shows both files' size and modification time.
TEST_F(move_fixture, a_clash_asks_yes_replaces_through_the_trash_and_no_skips) {
    struct clash_case {
        const char* answer;
        bool across;
        int code;
        bool aborted;
        const char* at_target;
        const char* at_source;  // nullptr: gone from the source
        bool in_trash;
    };
    const clash_case cases[] = {
        {"y", false, 0, false, "new", nullptr, true},
        {"n", false, posix::win_error_cancelled, true, "old", "new", false},
        {"y", true, 0, false, "new", nullptr, true},
        {"n", true, posix::win_error_cancelled, true, "old", "new", false},
        {"\r", false, posix::win_error_cancelled, true, "old", "new", false},
        {"\r", true, posix::win_error_cancelled, true, "old", "new", false},
    };
    const auto set_time = [](const fs::path& p, time_t seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
    };
    for (const clash_case& c : cases) {
        SCOPED_TRACE(std::string(c.answer[0] == 'y' ? "Yes" : c.answer[0] == 'n' ? "No" : "Enter") +
                     (c.across ? ", across file systems" : ""));
        sandbox inner;
        const fs::path s = inner.root / "Lark" / "Sound Banks", d = inner.root / "Sound Banks";
        fake_terminal tty;
        write_file(s / "same.wav", "new");
        write_file(s / "other.wav", "other");
        write_file(d / "same.wav", "old");
        set_time(s / "same.wav", 1766300000);  // 2025-12-21 06:53:20 UTC
        set_time(d / "same.wav", 1700000000);  // 2023-11-14 22:13:20 UTC
        if (c.across) posix::fail_syscall(sys::renameat2, 1, EXDEV);
        tty.answer({c.answer});
        const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.aborted, c.aborted);
        EXPECT_EQ(read_file(d / "same.wav"), c.at_target);
        EXPECT_EQ(fs::exists(s / "same.wav"), c.at_source != nullptr);
        if (c.at_source) {
            EXPECT_EQ(read_file(s / "same.wav"), c.at_source);
        }
        EXPECT_EQ(read_file(d / "other.wav"), "other");
        EXPECT_FALSE(fs::exists(s / "other.wav"));
        EXPECT_EQ(listing(d), (std::vector<std::string>{"other.wav", "same.wav"}));
        if (c.in_trash) {
            EXPECT_EQ(read_file(inner.trash / "files" / "same.wav"), "old");
            ASSERT_EQ(info_files(inner.trash).size(), 1u);
            EXPECT_NE(info_files(inner.trash)[0].second.find("\nPath=" + (inner.root / "Sound%20Banks" / "same.wav").string() + "\n"), std::string::npos);
        } else {
            EXPECT_FALSE(fs::exists(inner.trash / "files"));
        }
        EXPECT_EQ(tty.drawn(),
                  std::string("== Moving contents ==\n(!) The destination folder already holds a file named \"same.wav\".\n\n"
                  "Existing file: 3 bytes, modified 2023-11-14 22:13:20\n"
                  "This file: 3 bytes, modified 2025-12-21 06:53:20\n\n"
                  "Yes moves this one in and sends the existing file to the trash.\n"
                  "No skips this file and keeps both. Cancel stops the move.\n[Y]es / [N]o / [C]ancel: ") +
                      (c.answer[0] == 'y' ? "Yes\n" : "No\n"));
    }
}

// The clash question's facts for each file: the size in bytes, grouped by thousands ("1 byte"
// alone), and the local modification time to the second.
TEST(clash_question, shows_each_files_size_and_modification_time) {
    setenv("TZ", "UTC", 1);
    struct facts_case {
        const char* name;
        off_t existing_size;
        time_t existing_time;
        off_t moved_size;
        time_t moved_time;
        const char16_t* facts;
    };
    const facts_case cases[] = {
        {"Kick.wav", 0, 0, 1, 59, u"Existing file: 0 bytes, modified 1970-01-01 00:00:00\r\nThis file: 1 byte, modified 1970-01-01 00:00:59"},
        {"Snare.wav", 999, 1766300000, 1000, 1766300001,
         u"Existing file: 999 bytes, modified 2025-12-21 06:53:20\r\nThis file: 1,000 bytes, modified 2025-12-21 06:53:21"},
        {"\xff.wav", 1234567890, 1700000000, 12345, 4102444799,
         u"Existing file: 1,234,567,890 bytes, modified 2023-11-14 22:13:20\r\nThis file: 12,345 bytes, modified 2099-12-31 23:59:59"},
    };
    for (const facts_case& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat existing {}, moved {};
        existing.st_size = c.existing_size;
        existing.st_mtim.tv_sec = c.existing_time;
        moved.st_size = c.moved_size;
        moved.st_mtim.tv_sec = c.moved_time;
        std::u16string shown_name;
        for (const char* p = c.name; *p; ++p) shown_name.push_back(static_cast<unsigned char>(*p) < 0x80 ? static_cast<char16_t>(*p) : u'?');
        EXPECT_EQ(posix::clash_question_text(c.name, existing, moved),
                  u"The destination folder already holds a file named \"" + shown_name + u"\".\r\n\r\n" + c.facts +
                      u"\r\n\r\nYes moves this one in and sends the existing file to the trash.\r\n"
                      u"No skips this file and keeps both. Cancel stops the move.");
    }
}

// A copy that an interrupted move left in place: the same size, the same modification time (to
// the nanosecond, or cut down to a step a drive keeps) and the same bytes as its source. The
// move then completes without asking: the copy stays as it is and the source goes to the trash,
// since this run did not write that copy. Any other difference, or a link in the way, still
// asks, and No keeps both.
TEST_F(move_fixture, a_copy_left_by_an_interrupted_move_completes_it_and_its_source_goes_to_the_trash) {
    enum class left_copy { identical, last_byte_differs, one_byte_longer, a_link_to_a_copy, unreadable };
    // The source's time; its second is odd, so that a cut to two seconds differs from one to one.
    const struct timespec written = {1700000001, 123456789};
    struct left_case {
        const char* label;
        left_copy copy;
        struct timespec copy_time;
        bool asks;
    };
    const left_case cases[] = {
        {"identical", left_copy::identical, written, false},
        {"its time cut to 100 ns, as NTFS keeps it", left_copy::identical, {1700000001, 123456700}, false},
        {"its time cut to 10 ms", left_copy::identical, {1700000001, 120000000}, false},
        {"its time cut to the second, as exFAT keeps it", left_copy::identical, {1700000001, 0}, false},
        {"its time cut to two seconds, as FAT keeps it", left_copy::identical, {1700000000, 0}, false},
        {"its time a nanosecond later", left_copy::identical, {1700000001, 123456790}, true},
        {"its time a nanosecond earlier", left_copy::identical, {1700000001, 123456788}, true},
        {"its time a whole second earlier", left_copy::identical, {1700000000, 123456789}, true},
        {"its time three seconds earlier, at a whole second", left_copy::identical, {1699999998, 0}, true},
        {"its last byte differs", left_copy::last_byte_differs, written, true},
        {"one byte longer", left_copy::one_byte_longer, written, true},
        {"a link to an identical copy", left_copy::a_link_to_a_copy, written, true},
        {"identical, but a read fails", left_copy::unreadable, written, true},
    };
    std::string bank;
    for (unsigned i = 0; i < 300000; ++i) bank.push_back(static_cast<char>((i * 7919u) >> 3));
    const auto set_time = [](const fs::path& p, struct timespec mtime) {
        const struct timespec times[2] = {mtime, mtime};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
    };
    for (const left_case& c : cases) {
        for (const bool across : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (across ? ", across file systems" : ""));
            sandbox inner;
            const fs::path s = inner.root / "Lark" / "Sound Banks", d = inner.root / "Sound Banks";
            fake_terminal tty;
            write_file(s / "bank.wav", bank);
            write_file(s / "other.wav", "other");
            set_time(s / "bank.wav", written);
            std::string left = bank;
            if (c.copy == left_copy::last_byte_differs) left.back() = static_cast<char>(left.back() ^ 1);
            if (c.copy == left_copy::one_byte_longer) left.push_back('x');
            const fs::path left_at = c.copy == left_copy::a_link_to_a_copy ? inner.root / "elsewhere.wav" : d / "bank.wav";
            write_file(left_at, left);
            set_time(left_at, c.copy_time);
            if (c.copy == left_copy::a_link_to_a_copy) {
                fs::create_directories(d);
                fs::create_symlink(left_at, d / "bank.wav");
            }
            if (across) posix::fail_syscall(sys::renameat2, 1, EXDEV);
            if (c.copy == left_copy::unreadable) posix::fail_syscall(sys::read, 2, EIO);
            tty.answer({"n"});  // the answer where a box comes
            const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
            posix::reset_syscall_faults();
            EXPECT_EQ(read_file(d / "bank.wav"), left);
            EXPECT_EQ(read_file(d / "other.wav"), "other");
            if (!c.asks) {
                EXPECT_EQ(r.code, 0);
                EXPECT_FALSE(r.aborted);
                EXPECT_EQ(tty.drawn(), "");
                EXPECT_TRUE(listing(s).empty());
                struct stat st {};
                ASSERT_EQ(::stat((d / "bank.wav").c_str(), &st), 0);
                EXPECT_EQ(st.st_mtim.tv_sec, c.copy_time.tv_sec);
                EXPECT_EQ(st.st_mtim.tv_nsec, c.copy_time.tv_nsec);
                EXPECT_EQ(listing(inner.trash / "files"), std::vector<std::string>{"bank.wav"});
                EXPECT_TRUE(read_file(inner.trash / "files" / "bank.wav") == bank);  // 300 kB: not printed
                const auto infos = info_files(inner.trash);
                EXPECT_EQ(infos.size(), 1u);
                if (!infos.empty()) {
                    EXPECT_NE(infos[0].second.find("\nPath=" + (inner.root / "Lark" / "Sound%20Banks" / "bank.wav").string() + "\n"),
                              std::string::npos);
                }
            } else {
                EXPECT_EQ(r.code, posix::win_error_cancelled);
                EXPECT_TRUE(r.aborted);
                EXPECT_NE(tty.drawn().find("already holds a file named \"bank.wav\""), std::string::npos);
                EXPECT_EQ(listing(s), std::vector<std::string>{"bank.wav"});
                EXPECT_EQ(read_file(s / "bank.wav"), bank);
                EXPECT_FALSE(fs::exists(inner.trash / "files"));
            }
        }
    }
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
            tty->answer({"c"});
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

// The file in the way goes (another program removes it) while the user is asked: Yes finds
// nothing to send to the trash, and the entry moves in, as when nothing was in the way.
fs::path vanishing_file;
ino_t vanishing_folder = 0;
int openat_after_a_removal(int dirfd, const char* path, int flags, mode_t mode) {
    struct stat folder {};
    if (!vanishing_file.empty() && ::fstat(dirfd, &folder) == 0 && folder.st_ino == vanishing_folder &&
        vanishing_file.filename() == path) {
        ::unlink(vanishing_file.c_str());
        vanishing_file.clear();
    }
    return ::openat(dirfd, path, flags, mode);
}

TEST_F(move_fixture, a_file_in_the_way_that_goes_before_yes_takes_it_lets_the_entry_move_in) {
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "across file systems" : "within one file system");
        clash_world w;
        const fs::path &s = w.s, &d = w.d;
        write_file(s / "same.wav", "new");
        write_file(s / "other.wav", "other");
        write_file(d / "same.wav", "old");
        set_whole_seconds(s / "same.wav", newer);
        set_whole_seconds(d / "same.wav", older);
        struct stat folder {};
        ASSERT_EQ(::stat(d.c_str(), &folder), 0);
        vanishing_folder = folder.st_ino;
        vanishing_file = d / "same.wav";  // removed as the move first looks into it
        if (across) posix::fail_syscall(sys::renameat2, 1, EXDEV);
        posix::syscalls().openat = openat_after_a_removal;
        w.tty.answer({"y"});
        const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
        posix::reset_syscalls();
        posix::reset_syscall_faults();
        EXPECT_TRUE(vanishing_file.empty());
        EXPECT_EQ(r.code, 0);
        EXPECT_FALSE(r.aborted);
        EXPECT_EQ(w.tty.drawn(), replace_question("same.wav", "3 bytes, modified 2023-11-14 22:13:20",
                                                   "3 bytes, modified 2025-12-21 06:53:20") +
                                      "Yes\n");
        EXPECT_EQ(listing(d), (std::vector<std::string>{"other.wav", "same.wav"}));
        EXPECT_EQ(read_file(d / "same.wav"), "new");
        EXPECT_TRUE(listing(s).empty());
        EXPECT_FALSE(fs::exists(w.inner.trash / "files"));
    }
}

// After a Yes sent the file in the way to the trash, another file takes the name before the
// entry does: the user is asked again. The file sent to the trash first stays there, listed
// with its place, whatever the second answer: it cannot come back over the second file.
std::string intruder_name;
fs::path intruder_at;
int intruder_after = 0;  // the entry's tries to take its name before the intruder comes
void intrude_at_a_try(const char* new_name) {
    if (!intruder_at.empty() && intruder_name == new_name && --intruder_after == 0) {
        write_file(intruder_at, "second");
        set_whole_seconds(intruder_at, older);
        intruder_at.clear();
    }
}
int renameat2_with_an_intruder(int old_dir, const char* old_name, int new_dir, const char* new_name, unsigned flags) {
    if (intruder_name == old_name) intrude_at_a_try(new_name);  // the entry's rename, not the trash's
    return ::renameat2(old_dir, old_name, new_dir, new_name, flags);
}
int linkat_with_an_intruder(int old_dir, const char* old_name, int new_dir, const char* new_name, int flags) {
    intrude_at_a_try(new_name);
    return ::linkat(old_dir, old_name, new_dir, new_name, flags);
}

TEST_F(move_fixture, a_second_file_in_the_way_after_yes_is_asked_about_and_the_first_stays_in_the_trash) {
    struct second_case {
        bool across;
        const char* second_answer;
    };
    const second_case cases[] = {{false, "y"}, {false, "n"}, {true, "y"}, {true, "n"}};
    const std::string moved = "3 bytes, modified 2025-12-21 06:53:20";
    const std::string first = replace_question("same.wav", "3 bytes, modified 2023-11-14 22:13:20", moved);
    const std::string second = replace_question("same.wav", "6 bytes, modified 2023-11-14 22:13:20", moved);
    for (const second_case& c : cases) {
        const bool yes = c.second_answer[0] == 'y';
        SCOPED_TRACE(std::string(c.across ? "across file systems" : "within one file system") + (yes ? ", Yes" : ", No"));
        clash_world w;
        const fs::path &s = w.s, &d = w.d;
        const fs::path& trash = w.inner.trash;
        write_file(s / "same.wav", "new");
        write_file(d / "same.wav", "old");
        set_whole_seconds(s / "same.wav", newer);
        set_whole_seconds(d / "same.wav", older);
        intruder_name = "same.wav";
        intruder_at = d / "same.wav";
        if (c.across) {
            // The first rename is refused before the table; the copy's link is the entry's try.
            posix::fail_syscall(sys::renameat2, 1, EXDEV);
            intruder_after = 1;
            posix::syscalls().linkat = linkat_with_an_intruder;
        } else {
            intruder_after = 2;  // the first try met the old file
            posix::syscalls().renameat2 = renameat2_with_an_intruder;
        }
        w.tty.answer({"y", c.second_answer});
        const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
        posix::reset_syscalls();
        posix::reset_syscall_faults();
        EXPECT_TRUE(intruder_at.empty());
        EXPECT_EQ(w.tty.drawn(), first + "Yes\n" + second + (yes ? "Yes\n" : "No\n"));
        EXPECT_EQ(r.code, yes ? 0 : posix::win_error_cancelled);
        EXPECT_EQ(r.aborted, !yes);
        EXPECT_EQ(read_file(d / "same.wav"), yes ? "new" : "second");
        EXPECT_EQ(listing(s), yes ? std::vector<std::string>{} : std::vector<std::string>{"same.wav"});
        std::vector<std::string> trashed;
        for (const std::string& name : listing(trash / "files")) trashed.push_back(read_file(trash / "files" / name));
        std::sort(trashed.begin(), trashed.end());
        EXPECT_EQ(trashed, yes ? (std::vector<std::string>{"old", "second"}) : std::vector<std::string>{"old"});
        const auto infos = info_files(trash);
        EXPECT_EQ(infos.size(), trashed.size());
        for (const auto& info : infos)
            EXPECT_NE(info.second.find("\nPath=" + (w.inner.root / "Sound%20Banks" / "same.wav").string() + "\n"), std::string::npos);
    }
}

TEST_F(move_fixture, a_folder_in_the_way_is_never_replaced) {
    write_file(src / "kit", "file");
    fs::create_directories(dst / "kit" / "inside");
    const shell_result r = shell_move(pattern(), target());
    EXPECT_EQ(r.code, posix::win_error_already_exists);
    EXPECT_EQ(read_file(src / "kit"), "file");
    EXPECT_TRUE(fs::is_directory(dst / "kit" / "inside"));
}

// Across file systems, forced here by EXDEV from the first rename, by each way of copying the
// bytes the kernel may offer or refuse, and with temporary names where O_TMPFILE is missing.
TEST_F(move_fixture, across_file_systems_copy_sync_link_then_remove) {
    struct method_case {
        const char* name;
        bool no_copy_file_range, no_sendfile, no_tmpfile, no_linking_descriptors;
    };
    const method_case cases[] = {
        {"copy_file_range", false, false, false, false},
        {"sendfile", true, false, false, false},
        {"read and write", true, true, false, false},
        {"temporary names", true, false, true, false},
        {"linked through /proc, as without the privilege to link a descriptor", false, false, false, true},
    };
    for (const method_case& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox inner;
        const fs::path s = inner.root / "s", d = inner.root / "d";
        write_file(s / "a.wav", std::string(300000, 'a'));
        write_file(s / "b.wav", "b");
        chmod((s / "b.wav").c_str(), 0640);
        fs::last_write_time(s / "b.wav", fs::file_time_type(std::chrono::seconds(1700000000)));
        fs::create_symlink("a.wav", s / "link");
        const auto mtime = fs::last_write_time(s / "b.wav");
        posix::fail_syscall(sys::renameat2, 1, EXDEV);
        if (c.no_copy_file_range) posix::fail_syscall(sys::copy_file_range, 1, EXDEV, true);
        if (c.no_sendfile) posix::fail_syscall(sys::sendfile, 1, EINVAL, true);
        if (c.no_tmpfile) posix::fail_syscall(sys::open_tmpfile, 1, EOPNOTSUPP, true);
        if (c.no_linking_descriptors) posix::fail_syscall(sys::linkat, 1, ENOENT);
        const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(listing(d), (std::vector<std::string>{"a.wav", "b.wav", "link -> a.wav"}));
        EXPECT_EQ(read_file(d / "a.wav"), std::string(300000, 'a'));
        EXPECT_EQ(read_file(d / "b.wav"), "b");
        EXPECT_EQ(fs::status(d / "b.wav").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(fs::last_write_time(d / "b.wav"), mtime);
        EXPECT_TRUE(listing(s).empty());
        // One sync of the target file system and one of its folder serve the whole batch; the
        // folder, made by the move, had its parent fsynced once before anything went in.
        EXPECT_EQ(posix::syscall_count(sys::syncfs), 1);
        EXPECT_EQ(posix::syscall_count(sys::fsync), 2);
    }
}

// The calls of a move that matter for durability, in order, as letters: T a copy opened, S the
// target synced, L a copy linked in, F a file or folder synced, U a name removed, R a rename.
std::string durability_trace;
int trace_durability(sys which, long) {
    const char letter = which == sys::open_tmpfile ? 'T' : which == sys::syncfs ? 'S' : which == sys::linkat ? 'L'
                        : which == sys::fsync ? 'F' : which == sys::unlinkat ? 'U'
                        : which == sys::renameat2 || which == sys::renameat ? 'R' : 0;
    if (letter) durability_trace.push_back(letter);
    return 0;
}

// Runs of one letter shortened to the letter: "TTTSLLLFUUU" -> "TSLFU".
std::string runs(const std::string& s) {
    std::string out;
    for (const char c : s)
        if (out.empty() || out.back() != c) out.push_back(c);
    return out;
}

TEST_F(move_fixture, many_files_share_a_sync_and_no_source_goes_before_its_copy_is_durable) {
    const int files = 600;
    for (int i = 0; i < files; ++i) write_file(src / ("s" + std::to_string(i) + ".wav"), "x" + std::to_string(i));
    posix::fail_syscall(sys::renameat2, 1, EXDEV);
    durability_trace.clear();
    posix::set_syscall_gate(trace_durability);
    EXPECT_EQ(shell_move(pattern(), target()).code, 0);
    EXPECT_EQ(listing(dst).size(), static_cast<std::size_t>(files));
    EXPECT_TRUE(listing(src).empty());
    // The new target folder durable first; then one batch: the copies synced before any is
    // linked, the folder synced before any source goes.
    EXPECT_EQ(runs(durability_trace), "FTSLFU");
}

// A copy left in place by an interrupted move is made durable, the file and its folder, before
// its source goes: the move that left it may have been killed before its folder was synced.
// The source then leaves by a rename into the trash, never by a removal.
TEST_F(move_fixture, a_copy_left_in_place_is_durable_before_its_source_goes) {
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "across file systems" : "within one file system");
        sandbox inner;
        const fs::path s = inner.root / "s", d = inner.root / "d";
        write_file(s / "bank.wav", "bank");
        write_file(d / "bank.wav", "bank");
        fs::last_write_time(d / "bank.wav", fs::last_write_time(s / "bank.wav"));
        posix::set_terminal_path_for_tests((inner.root / "no terminal").c_str());
        if (across) posix::fail_syscall(sys::renameat2, 1, EXDEV);
        durability_trace.clear();
        posix::set_syscall_gate(trace_durability);
        EXPECT_EQ(shell_move(wide_path(s) + u"\\*.*", wide_path(d)).code, 0);
        posix::reset_syscall_faults();
        // The first try of a rename within one file system meets the copy; the trash's own
        // calls come between the folder's sync and the source's rename.
        const std::string trace = across ? durability_trace : durability_trace.substr(1);
        EXPECT_EQ(trace.substr(0, 2), "FF") << durability_trace;
        EXPECT_EQ(trace.back(), 'R') << durability_trace;
        EXPECT_EQ(trace.find('U'), std::string::npos) << durability_trace;
        EXPECT_TRUE(listing(s).empty());
        EXPECT_EQ(read_file(d / "bank.wav"), "bank");
        EXPECT_EQ(read_file(inner.trash / "files" / "bank.wav"), "bank");
    }
}

// Another program rewrites four bytes of a killed move's whole copy while this run makes that
// copy durable, before the source would go: it is no longer the source's copy, so the user is
// asked, as for any other file in the way, and No keeps the source with its own bytes.
std::string rewritten_copy;
int rewriting_fsync(int fd) {
    if (!rewritten_copy.empty()) {
        const int other = ::open(rewritten_copy.c_str(), O_WRONLY | O_CLOEXEC);
        if (other >= 0) {
            [[maybe_unused]] const ssize_t n = ::pwrite(other, "XXXX", 4, 1000);
            ::close(other);
        }
        rewritten_copy.clear();
    }
    return ::fsync(fd);
}

TEST_F(move_fixture, a_copy_that_another_program_rewrites_during_its_sync_is_no_copy_of_the_source) {
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "across file systems" : "within one file system");
        clash_world w;
        const fs::path &s = w.s, &d = w.d;
        const std::string bank(300000, 'k');
        write_file(s / "kick.wav", bank);
        write_file(d / "kick.wav", bank);
        set_whole_seconds(s / "kick.wav", older);
        set_whole_seconds(d / "kick.wav", older);
        std::string rewritten = bank;
        rewritten.replace(1000, 4, "XXXX");
        if (across) posix::fail_syscall(sys::renameat2, 1, EXDEV);
        rewritten_copy = (d / "kick.wav").string();
        posix::syscalls().fsync = rewriting_fsync;
        w.tty.answer({"n"});
        const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
        posix::reset_syscalls();
        posix::reset_syscall_faults();
        EXPECT_TRUE(rewritten_copy.empty());  // the copy was rewritten at its sync
        EXPECT_EQ(r.code, posix::win_error_cancelled);
        EXPECT_TRUE(r.aborted);
        EXPECT_EQ(w.tty.drawn(), replace_question("kick.wav", "300,000 bytes, modified 2023-11-14 22:13:20",
                                                   "300,000 bytes, modified 2023-11-14 22:13:20") +
                                      "No\n");
        EXPECT_TRUE(read_file(s / "kick.wav") == bank);  // 300 kB: not printed
        EXPECT_TRUE(read_file(d / "kick.wav") == rewritten);
        EXPECT_FALSE(fs::exists(w.inner.trash / "files"));
    }
}

// Where the limit on open files is met, the batch goes at once and the copies go on after it.
TEST_F(move_fixture, too_many_open_files_makes_the_batch_go_early) {
    const int files = 600;
    for (int i = 0; i < files; ++i) write_file(src / ("s" + std::to_string(i) + ".wav"), "x" + std::to_string(i));
    posix::fail_syscall(sys::renameat2, 1, EXDEV);
    posix::fail_syscall(sys::open_tmpfile, 200, EMFILE);
    posix::fail_syscall(sys::openat, 450, EMFILE);
    durability_trace.clear();
    posix::set_syscall_gate(trace_durability);
    EXPECT_EQ(shell_move(pattern(), target()).code, 0);
    EXPECT_EQ(listing(dst).size(), static_cast<std::size_t>(files));
    EXPECT_TRUE(listing(src).empty());
    EXPECT_EQ(runs(durability_trace), "FTSLFUTSLFUTSLFU");
}

TEST_F(move_fixture, the_clash_question_comes_before_the_copy) {
    fake_terminal tty;
    write_file(src / "same.wav", std::string(100000, 'n'));
    write_file(dst / "same.wav", "old");
    posix::fail_syscall(sys::renameat2, 1, EXDEV);
    tty.answer({"n"});
    const shell_result r = shell_move(pattern(), target());
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(tty.drawn().find("already holds a file named \"same.wav\""), std::string::npos);
    EXPECT_EQ(posix::syscall_count(sys::open_tmpfile), 0);
    EXPECT_EQ(posix::syscall_count(sys::copy_file_range) + posix::syscall_count(sys::sendfile), 0);
    EXPECT_EQ(listing(dst), std::vector<std::string>{"same.wav"});
}

// What a writer does to the source while its copy waits for the batch's sync.
enum class source_change { append, same_size_rewrite, times_only };
source_change change_to_make;
fs::path changing_source;
int change_source_at_sync(sys which, long) {
    if (which != sys::syncfs) return 0;
    if (change_to_make == source_change::times_only) {
        fs::last_write_time(changing_source, fs::file_time_type(std::chrono::seconds(1600000000)));
    } else {
        std::FILE* f = std::fopen(changing_source.c_str(), change_to_make == source_change::append ? "ab" : "r+b");
        std::fputs(change_to_make == source_change::append ? " and more" : "NEW", f);
        std::fclose(f);
    }
    return 0;
}

// A source written to after its copy began is not removed: its copy goes, the entry fails, the
// other files move; and a file that a Yes was to replace is back in its place, not in the trash.
TEST_F(move_fixture, a_source_changed_while_copied_stays_and_its_copy_goes) {
    for (const source_change change : {source_change::append, source_change::same_size_rewrite, source_change::times_only}) {
        for (const bool with_clash : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(change)) + (with_clash ? " over a file answered Yes" : ""));
            sandbox inner;
            const fs::path s = inner.root / "s", d = inner.root / "d";
            fake_terminal tty;
            write_file(s / "live.wav", "old take");
            write_file(s / "quiet.wav", "quiet");
            if (with_clash) write_file(d / "live.wav", "in the way");
            tty.answer({"y"});
            const std::string before = read_file(s / "live.wav");
            posix::fail_syscall(sys::renameat2, 1, EXDEV);
            change_to_make = change;
            changing_source = s / "live.wav";
            posix::set_syscall_gate(change_source_at_sync);
            const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
            posix::reset_syscall_faults();
            EXPECT_EQ(r.code, posix::win_error_gen_failure);
            EXPECT_FALSE(r.aborted);
            EXPECT_NE(read_file(s / "live.wav"), change == source_change::times_only ? "" : before);
            EXPECT_EQ(read_file(d / "quiet.wav"), "quiet");
            EXPECT_EQ(listing(s), std::vector<std::string>{"live.wav"});
            if (with_clash) {
                EXPECT_EQ(listing(d), (std::vector<std::string>{"live.wav", "quiet.wav"}));
                EXPECT_EQ(read_file(d / "live.wav"), "in the way");
                EXPECT_TRUE(listing(inner.trash / "files").empty());
                EXPECT_TRUE(listing(inner.trash / "info").empty());
            } else {
                EXPECT_EQ(listing(d), std::vector<std::string>{"quiet.wav"});
            }
        }
    }
}

// A Yes sends the old file to the trash; when the new one then fails to arrive, the old one
// comes back to its place and its info file goes, so the target is as it was.
TEST_F(move_fixture, a_yes_whose_new_file_fails_to_arrive_brings_the_old_one_back) {
    struct failure_case {
        const char* what;
        bool across;
        sys kind;
        long nth;
        int error;
    };
    const failure_case cases[] = {
        {"the rename after the trash fails", false, sys::renameat2, 3, EIO},
        {"the sync of the copies fails", true, sys::syncfs, 1, EIO},
        {"the link fails", true, sys::linkat, 1, ENOSPC},
        {"the sync of the folder fails", true, sys::fsync, 2, EIO},
        {"the source cannot be removed", true, sys::unlinkat, 1, EROFS},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox inner;
        const fs::path s = inner.root / "s", d = inner.root / "d";
        fake_terminal tty;
        write_file(s / "kit.wav", "new");
        write_file(d / "kit.wav", "old");
        tty.answer({"y"});
        if (c.across) posix::fail_syscall(sys::renameat2, 1, EXDEV);
        posix::fail_syscall(c.kind, c.nth, c.error);
        const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
        posix::reset_syscall_faults();
        EXPECT_NE(r.code, 0);
        EXPECT_FALSE(r.aborted);
        EXPECT_EQ(read_file(d / "kit.wav"), "old");
        EXPECT_EQ(read_file(s / "kit.wav"), "new");
        EXPECT_EQ(listing(d), std::vector<std::string>{"kit.wav"});
        EXPECT_TRUE(listing(inner.trash / "files").empty());
        EXPECT_TRUE(listing(inner.trash / "info").empty());
    }
}

std::string hex(std::uint64_t v) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
    return buf;
}

// Where the file system has no O_TMPFILE, a copy is made under a temporary name built from the
// source's device and inode, with no permission bits until it goes into place. A source that
// bears another's temporary name moves as itself, with no clash asked and without being taken
// for a leftover; a copy an interrupted run left under its name goes when
// the same file is copied again.
TEST_F(move_fixture, without_unnamed_files_a_temporary_name_never_clashes_and_a_leftover_goes) {
    write_file(src / "a.wav", "a");
    write_file(src / "b.wav", "the whole of b");
    struct stat a {}, b {};
    ASSERT_EQ(stat((src / "a.wav").c_str(), &a), 0);
    ASSERT_EQ(stat((src / "b.wav").c_str(), &b), 0);
    const std::string a_temp = ".tivalde-partial-" + hex(a.st_dev) + "-" + hex(a.st_ino);
    const std::string b_temp = ".tivalde-partial-" + hex(b.st_dev) + "-" + hex(b.st_ino);
    write_file(src / a_temp, "a user's file that happens to bear that name");
    write_file(dst / b_temp, "the whole");
    chmod((dst / b_temp).c_str(), 0);
    posix::set_terminal_path_for_tests((box.root / "no terminal").c_str());
    posix::fail_syscall(sys::renameat2, 1, EXDEV);
    posix::fail_syscall(sys::open_tmpfile, 1, EOPNOTSUPP, true);
    const shell_result r = shell_move(pattern(), target());
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(listing(dst), (std::vector<std::string>{a_temp, "a.wav", "b.wav"}));
    EXPECT_EQ(read_file(dst / a_temp), "a user's file that happens to bear that name");
    EXPECT_EQ(read_file(dst / "b.wav"), "the whole of b");
    EXPECT_TRUE(listing(src).empty());
}

TEST_F(move_fixture, a_failed_copy_leaves_the_source_and_no_partial_file) {
    const int errors[] = {ENOSPC, EIO, EROFS, EACCES};
    const sys kinds[] = {sys::write,  sys::fsync,    sys::openat,          sys::renameat2, sys::unlinkat,
                         sys::read,   sys::close,    sys::open_tmpfile,    sys::syncfs,    sys::linkat,
                         sys::futimens, sys::fstatat, sys::copy_file_range};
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

// Within one file system and across two (where files go in batches), with the same line.
TEST_F(move_fixture, a_long_move_shows_one_progress_line_and_clears_it) {
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "across file systems" : "within one file system");
        sandbox inner;
        const fs::path s = inner.root / "s", d = inner.root / "d";
        fake_terminal tty;
        for (int i = 0; i < 1500; ++i) write_file(s / ("s" + std::to_string(i) + ".wav"), "x");
        use_advancing_clock();
        if (across) posix::fail_syscall(sys::renameat2, 1, EXDEV);
        EXPECT_EQ(shell_move(wide_path(s) + u"\\*.*", wide_path(d)).code, 0);
        const std::string drawn = tty.drawn();
        ASSERT_GE(drawn.size(), 4u);
        EXPECT_EQ(drawn.substr(0, 17), "\rMoving contents:");
        EXPECT_NE(drawn.find(" of 1,500 files\x1b[K"), std::string::npos);
        EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\x1b[K");
        EXPECT_EQ(drawn.find('\n'), std::string::npos);
        EXPECT_EQ(listing(d).size(), 1500u);
    }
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


// Where copies take temporary names, a kill at any call of the move never leaves a file at its
// real name that its owner cannot read: every call is watched, and whenever b.wav stands at its
// name in the target, it has its own permission bits.
fs::path watched_file;
std::vector<std::string> mode_seen;
int watch_mode(sys, long) {
    struct stat st {};
    if (::lstat(watched_file.c_str(), &st) == 0 && (st.st_mode & 07777) != 0640)
        mode_seen.push_back(std::to_string(st.st_mode & 07777));
    return 0;
}

TEST_F(move_fixture, a_copy_has_its_permission_bits_before_it_takes_its_name) {
    write_file(src / "b.wav", "b");
    chmod((src / "b.wav").c_str(), 0640);
    posix::fail_syscall(sys::renameat2, 1, EXDEV);
    posix::fail_syscall(sys::open_tmpfile, 1, EOPNOTSUPP, true);
    watched_file = dst / "b.wav";
    mode_seen.clear();
    posix::set_syscall_gate(watch_mode);
    EXPECT_EQ(shell_move(pattern(), target()).code, 0);
    EXPECT_EQ(mode_seen, std::vector<std::string>{});
    EXPECT_EQ(fs::status(dst / "b.wav").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Two names of one file in a folder moved across file systems both arrive, as one file again
// where the target allows links (as `mv` does), with and without unnamed copies; the move
// succeeds and the source folder is empty.
TEST_F(move_fixture, two_names_of_one_file_both_arrive_across_file_systems) {
    for (const bool no_tmpfile : {false, true}) {
        SCOPED_TRACE(no_tmpfile ? "temporary names" : "unnamed copies");
        sandbox inner;
        const fs::path s = inner.root / "s", d = inner.root / "d";
        write_file(s / "a.wav", "one take");
        fs::create_hard_link(s / "a.wav", s / "b.wav");
        write_file(s / "c.wav", "another");
        posix::fail_syscall(sys::renameat2, 1, EXDEV);
        if (no_tmpfile) posix::fail_syscall(sys::open_tmpfile, 1, EOPNOTSUPP, true);
        const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
        posix::reset_syscall_faults();
        EXPECT_EQ(r.code, 0);
        EXPECT_FALSE(r.aborted);
        EXPECT_EQ(listing(d), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
        EXPECT_EQ(read_file(d / "a.wav"), "one take");
        EXPECT_EQ(read_file(d / "b.wav"), "one take");
        EXPECT_TRUE(fs::equivalent(d / "a.wav", d / "b.wav"));
        EXPECT_TRUE(listing(s).empty());
    }
}

// What a killed run left under a temporary name goes when the same file is copied again, even
// after the source changed (here it shrank): the unfinished copy is told apart by the mark it
// bears while its bytes come in, not by permission bits, which drives through FUSE do not keep.
// A file of that name without the mark, larger than its source, belongs to someone and stays.
TEST_F(move_fixture, an_unfinished_copy_goes_after_its_source_changed_and_a_strangers_file_stays) {
    write_file(src / "shrunk.wav", "now short");
    write_file(src / "other.wav", "o");
    struct stat shrunk {}, other {};
    ASSERT_EQ(stat((src / "shrunk.wav").c_str(), &shrunk), 0);
    ASSERT_EQ(stat((src / "other.wav").c_str(), &other), 0);
    const std::string unfinished = ".tivalde-partial-" + hex(shrunk.st_dev) + "-" + hex(shrunk.st_ino);
    const std::string strangers = ".tivalde-partial-" + hex(other.st_dev) + "-" + hex(other.st_ino);
    write_file(dst / unfinished, "the longer take it had when a run was killed copying it");
    const struct timespec marked[2] = {{946684800, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dst / unfinished).c_str(), marked, 0), 0);
    write_file(dst / strangers, "someone's own file, larger than other.wav");
    posix::fail_syscall(sys::renameat2, 1, EXDEV);
    posix::fail_syscall(sys::open_tmpfile, 1, EOPNOTSUPP, true);
    const shell_result r = shell_move(pattern(), target());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(listing(dst), (std::vector<std::string>{strangers, "other.wav", "shrunk.wav"}));
    EXPECT_EQ(read_file(dst / strangers), "someone's own file, larger than other.wav");
    EXPECT_EQ(read_file(dst / "shrunk.wav"), "now short");
    EXPECT_TRUE(listing(src).empty());
}

// A later run clears, from the target folder it copies into, what killed runs left under
// temporary names for sources it will never meet again (renamed, replaced, or moved by another
// run meanwhile): empty copies and copies marked unfinished. A file of that form that bears no
// such mark, and anything whose name is not of that exact form, stays.
TEST_F(move_fixture, a_later_run_clears_unfinished_copies_of_sources_long_gone) {
    write_file(src / "new.wav", "n");
    const struct timespec marked[2] = {{946684800, 0}, {0, UTIME_OMIT}};
    write_file(dst / ".tivalde-partial-fe01-77", "half of a take since saved anew");
    ASSERT_EQ(utimensat(AT_FDCWD, (dst / ".tivalde-partial-fe01-77").c_str(), marked, 0), 0);
    write_file(dst / ".tivalde-partial-fe01-78-1", "");
    write_file(dst / ".tivalde-partial-fe01-79", "a whole copy, not marked: it may be someone's");
    write_file(dst / ".tivalde-partial-notes", "");
    write_file(dst / ".tivalde-partial-fe01-7a.txt", "");
    posix::fail_syscall(sys::renameat2, 1, EXDEV);
    posix::fail_syscall(sys::open_tmpfile, 1, EOPNOTSUPP, true);
    EXPECT_EQ(shell_move(pattern(), target()).code, 0);
    EXPECT_EQ(listing(dst), (std::vector<std::string>{".tivalde-partial-fe01-79", ".tivalde-partial-fe01-7a.txt",
                                                      ".tivalde-partial-notes", "new.wav"}));
}

}  // namespace
