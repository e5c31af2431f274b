// FO_DELETE with FOF_ALLOWUNDO puts items in the freedesktop.org trash, by its published rules:
// the info file, its bytes, unique names, one rename per item, and what it refuses.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/trash/trash.h"
#include "platform/win32_api.h"
#include "tests/posix/fake_terminal.h"
#include "tests/posix/run_command.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace {

using posix::sys;

time_t fixed_now = 0;
int fixed_clock(clockid_t, struct timespec* tp) {
    tp->tv_sec = fixed_now;
    tp->tv_nsec = 0;
    return 0;
}

// Deletion dates are local time; the sandbox runs in UTC, so 2026-03-04T05:06:07 is this instant.
void freeze_clock() {
    struct tm t {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 5;
    t.tm_min = 6;
    t.tm_sec = 7;
    fixed_now = timegm(&t);
    posix::syscalls().clock_gettime = fixed_clock;
}

std::string info_text(const std::string& encoded_path) {
    return "[Trash Info]\nPath=" + encoded_path + "\nDeletionDate=2026-03-04T05:06:07\n";
}

TEST(trash, file_goes_to_home_trash_with_exact_info_bytes) {
    sandbox box;
    freeze_clock();
    write_file(box.root / "Documents" / "Tivalde" / "Lark Beta" / "history-1.db-wal", "wal bytes");
    const std::u16string path = wide_path(box.root / "Documents") + u"\\Tivalde\\Lark Beta\\history-1.db-wal";
    const shell_result r = shell_delete(path);
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.aborted);
    EXPECT_FALSE(fs::exists(box.root / "Documents" / "Tivalde" / "Lark Beta" / "history-1.db-wal"));
    EXPECT_EQ(read_file(box.trash / "files" / "history-1.db-wal"), "wal bytes");
    const auto infos = info_files(box.trash);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].first, "history-1.db-wal");
    EXPECT_EQ(infos[0].second,
              info_text((box.root / "Documents" / "Tivalde" / "Lark%20Beta" / "history-1.db-wal").string()));
    EXPECT_EQ(fs::status(box.trash / "info" / "history-1.db-wal.trashinfo").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(box.trash).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(trash, every_byte_outside_the_safe_set_is_percent_encoded) {
    sandbox box;
    freeze_clock();
    // A backslash cannot come through the seam (it separates components there), so this name
    // goes to the trash directly.
    const std::string name = "a b%c+;&=?#~\\\xC3\xA9\xC5\x81-_.Z9";
    write_file(box.root / name, "x");
    ASSERT_EQ(posix::trash_item((box.root / name).string()), 0);
    const auto infos = info_files(box.trash);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].second, info_text(box.root.string() + "/a%20b%25c%2B%3B%26%3D%3F%23~%5C%C3%A9%C5%81-_.Z9"));
}

TEST(trash, a_name_not_in_utf8_keeps_its_raw_bytes) {
    sandbox box;
    freeze_clock();
    write_file(box.root / "lat\xE9.txt", "x");
    ASSERT_EQ(posix::trash_item((box.root / "lat\xE9.txt").string()), 0);
    EXPECT_EQ(info_files(box.trash).at(0).second, info_text(box.root.string() + "/lat%E9.txt"));
    EXPECT_TRUE(fs::exists(box.trash / "files" / "lat\xE9.txt"));
}

TEST(trash, deletion_date_is_local_time_without_offset) {
    sandbox box;
    freeze_clock();
    setenv("TZ", "Europe/Rome", 1);
    tzset();
    write_file(box.root / "f", "x");
    ASSERT_EQ(shell_delete(wide_path(box.root / "f")).code, 0);
    EXPECT_EQ(info_files(box.trash).at(0).second,
              "[Trash Info]\nPath=" + (box.root / "f").string() + "\nDeletionDate=2026-03-04T06:06:07\n");
}

TEST(trash, folder_tree_goes_in_one_rename_whatever_its_size) {
    long cost[2] = {0, 0};
    const int sizes[2] = {1, 3000};
    for (int i = 0; i < 2; ++i) {
        sandbox box;
        for (int k = 0; k < sizes[i]; ++k) write_file(box.root / "Database" / ("f" + std::to_string(k)), "x");
        fs::create_directories(box.trash / "files");  // both runs find the trash made
        fs::create_directories(box.trash / "info");
        posix::reset_syscall_counts();
        ASSERT_EQ(shell_delete(wide_path(box.root / "Database")).code, 0);
        cost[i] = posix::syscall_total();
        EXPECT_EQ(posix::syscall_count(sys::renameat2), 1);
        EXPECT_EQ(listing(box.trash / "files" / "Database").size(), static_cast<std::size_t>(sizes[i]));
    }
    EXPECT_EQ(cost[0], cost[1]);
}

TEST(trash, taken_names_get_a_number_before_the_first_dot) {
    sandbox box;
    freeze_clock();
    for (int i = 0; i < 3; ++i) {
        write_file(box.root / "a.tar.gz", "copy " + std::to_string(i));
        ASSERT_EQ(shell_delete(wide_path(box.root / "a.tar.gz")).code, 0);
    }
    write_file(box.root / "plain", "p");
    write_file(box.root / "sub" / "plain", "q");
    ASSERT_EQ(shell_delete(wide_path(box.root / "plain")).code, 0);
    ASSERT_EQ(shell_delete(wide_path(box.root / "sub" / "plain")).code, 0);
    EXPECT_EQ(read_file(box.trash / "files" / "a.tar.gz"), "copy 0");
    EXPECT_EQ(read_file(box.trash / "files" / "a.2.tar.gz"), "copy 1");
    EXPECT_EQ(read_file(box.trash / "files" / "a.3.tar.gz"), "copy 2");
    EXPECT_EQ(read_file(box.trash / "files" / "plain.2"), "q");
    const auto infos = info_files(box.trash);
    ASSERT_EQ(infos.size(), 5u);
    EXPECT_EQ(infos[0].first, "a.2.tar.gz");
    EXPECT_EQ(infos[0].second, info_text((box.root / "a.tar.gz").string()));
    EXPECT_EQ(infos[4].second, info_text((box.root / "sub" / "plain").string()));
}

TEST(trash, never_replaces_an_orphan_in_files_nor_a_stale_info_file) {
    sandbox box;
    freeze_clock();
    write_file(box.trash / "files" / "x", "orphan");
    write_file(box.trash / "info" / "y.trashinfo", "stale");
    write_file(box.root / "x", "new x");
    write_file(box.root / "y", "new y");
    ASSERT_EQ(shell_delete(wide_path(box.root / "x")).code, 0);
    ASSERT_EQ(shell_delete(wide_path(box.root / "y")).code, 0);
    EXPECT_EQ(read_file(box.trash / "files" / "x"), "orphan");
    EXPECT_EQ(read_file(box.trash / "files" / "x.2"), "new x");
    EXPECT_EQ(read_file(box.trash / "info" / "y.trashinfo"), "stale");
    EXPECT_EQ(read_file(box.trash / "files" / "y.2"), "new y");
    EXPECT_EQ(read_file(box.trash / "info" / "x.2.trashinfo"), info_text((box.root / "x").string()));
}

TEST(trash, a_long_name_is_shortened_for_its_info_file_and_stays_paired) {
    sandbox box;
    const std::string name = std::string(200, 'a') + std::string(20, 'b') + "\xC3\xA9\xC3\xA9.database";
    write_file(box.root / name, "x");
    ASSERT_EQ(shell_delete(wide_path(box.root / name)).code, 0);
    const auto infos = info_files(box.trash);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_LE(infos[0].first.size() + 10, 255u);
    EXPECT_EQ(infos[0].first.substr(infos[0].first.size() - 9), ".database");
    EXPECT_TRUE(fs::exists(box.trash / "files" / infos[0].first));
    EXPECT_NE(infos[0].second.find("Path=" + box.root.string() + "/aaaa"), std::string::npos);
}

// A Yes to a clash trashes the old target; when the new file then fails to arrive, the old one
// comes back from exactly where it went, and nothing standing at its place is replaced.
TEST(trash, an_item_comes_back_from_where_it_went_and_replaces_nothing) {
    sandbox box;
    freeze_clock();
    write_file(box.trash / "files" / "history-1.db", "someone else's");
    write_file(box.trash / "info" / "history-1.db.trashinfo", "[Trash Info]\n");
    write_file(box.root / "Lark" / "history-1.db", "old db");
    write_file(box.root / "Lark" / "Profile" / "prefs.js", "prefs");

    const std::string db = (box.root / "Lark" / "history-1.db").string();
    posix::trashed_item where;
    ASSERT_EQ(posix::trash_item(db, &where), 0);
    EXPECT_EQ(where.files_path, (box.trash / "files" / "history-1.2.db").string());
    EXPECT_EQ(where.info_path, (box.trash / "info" / "history-1.2.db.trashinfo").string());
    EXPECT_EQ(read_file(where.info_path), info_text(db));

    // Something arrived at the place meanwhile: it stays, and so does the trashed item.
    write_file(db, "newcomer");
    EXPECT_EQ(posix::untrash_item(where, db), EEXIST);
    EXPECT_EQ(read_file(db), "newcomer");
    EXPECT_EQ(read_file(where.files_path), "old db");
    EXPECT_EQ(read_file(where.info_path), info_text(db));

    fs::remove(db);
    ASSERT_EQ(posix::untrash_item(where, db), 0);
    EXPECT_EQ(read_file(db), "old db");
    EXPECT_EQ(listing(box.trash), (std::vector<std::string>{"files/", "files/history-1.db", "info/",
                                                            "info/history-1.db.trashinfo"}));

    // A folder comes back whole; a second undo finds nothing to put back.
    const std::string folder = (box.root / "Lark" / "Profile").string();
    ASSERT_EQ(posix::trash_item(folder, &where), 0);
    EXPECT_FALSE(fs::exists(folder));
    ASSERT_EQ(posix::untrash_item(where, folder), 0);
    EXPECT_EQ(read_file(box.root / "Lark" / "Profile" / "prefs.js"), "prefs");
    EXPECT_EQ(posix::untrash_item(where, folder), ENOENT);
    EXPECT_EQ(info_files(box.trash).size(), 1u);
}

TEST(trash, links_go_as_links_and_their_targets_stay) {
    sandbox box;
    write_file(box.root / "target folder" / "keep.wav", "keep");
    fs::create_symlink("target folder", box.root / "link to folder");
    fs::create_symlink("nowhere", box.root / "dangling");
    ASSERT_EQ(shell_delete(wide_path(box.root / "link to folder")).code, 0);
    ASSERT_EQ(shell_delete(wide_path(box.root / "dangling")).code, 0);
    EXPECT_EQ(read_file(box.root / "target folder" / "keep.wav"), "keep");
    EXPECT_TRUE(fs::is_symlink(box.trash / "files" / "link to folder"));
    EXPECT_EQ(fs::read_symlink(box.trash / "files" / "dangling"), "nowhere");
    EXPECT_EQ(info_files(box.trash).size(), 2u);
}

TEST(trash, refuses_and_leaves_everything_in_place) {
    sandbox box;
    write_file(box.trash / "files" / "old", "old");
    write_file(box.trash / "info" / "old.trashinfo", "[Trash Info]\n");
    write_file(box.home / "notes.txt", "notes");
    const std::vector<std::string> before = listing(box.root);
    struct refusal {
        std::u16string path;
        int code;
    };
    const refusal cases[] = {
        {u"/", ERROR_BUSY},
        {u"\\", ERROR_BUSY},
        {wide_path(box.trash), ERROR_INVALID_PARAMETER},
        {wide_path(box.trash / "info"), ERROR_INVALID_PARAMETER},
        {wide_path(box.trash / "files" / "old"), ERROR_INVALID_PARAMETER},
        {wide_path(box.data), ERROR_INVALID_PARAMETER},
        {wide_path(box.home), ERROR_INVALID_PARAMETER},
        {wide_path(box.home) + u"\\x\\..\\notes.txt", ERROR_FILE_NOT_FOUND},  // x is missing
        {wide_path(box.root / "missing"), ERROR_FILE_NOT_FOUND},
    };
    for (const refusal& c : cases) {
        const shell_result r = shell_delete(c.path);
        EXPECT_EQ(r.code, c.code) << fs::path(c.path);
    }
    EXPECT_EQ(listing(box.root), before);
}

// Only the trash itself, what is in it and the folders above it are refused: a neighbour whose
// name merely begins like the trash's, or like a folder above it, goes to the trash as any item.
TEST(trash, names_that_only_begin_like_the_home_trash_or_a_folder_above_it_are_trashed) {
    sandbox box;
    struct neighbour {
        fs::path item;  // below the sandbox's root; a folder holds one file
        bool folder;
    };
    const neighbour cases[] = {
        {"home/.local/share/Trash.old", false},
        {"home/.local/share/Trash-1", true},
        {"home/.local/share/Trashcan", false},
        {"home/.local/share/Tras", true},
        {"home/.local/sha", true},
        {"hom", true},
    };
    fs::create_directories(box.trash);
    for (const neighbour& c : cases) {
        SCOPED_TRACE(c.item.string());
        const fs::path item = box.root / c.item;
        write_file(c.folder ? item / "inside" : item, "mine");
        EXPECT_EQ(shell_delete(wide_path(item)).code, 0);
        EXPECT_FALSE(fs::exists(item));
        const fs::path trashed = box.trash / "files" / c.item.filename();
        EXPECT_EQ(read_file(c.folder ? trashed / "inside" : trashed), "mine");
    }
}

// A home trash that is not a folder of ours is not used, and the call says why: not a folder,
// or not ours. (It once answered "invalid parameter", an errno left over from an earlier call.)
TEST(trash, a_home_trash_that_is_not_ours_is_refused_with_its_own_reason) {
    struct unusable_case {
        const char* label;
        void (*make)(const fs::path& trash);
        int code;
        bool needs_root;
    };
    const unusable_case cases[] = {
        {"the trash a file", [](const fs::path& t) { write_file(t, "not a folder"); }, ERROR_FILE_NOT_FOUND, false},
        {"the trash a link to a folder",
         [](const fs::path& t) {
             fs::create_directories(t.parent_path() / "elsewhere" / "files");
             fs::create_directories(t.parent_path() / "elsewhere" / "info");
             fs::create_directory_symlink("elsewhere", t);
         },
         ERROR_FILE_NOT_FOUND, false},
        {"files/ a link to a folder",
         [](const fs::path& t) {
             fs::create_directories(t / "info");
             fs::create_directories(t / "elsewhere");
             fs::create_directory_symlink("elsewhere", t / "files");
         },
         ERROR_FILE_NOT_FOUND, false},
        {"the trash someone else's",
         [](const fs::path& t) {
             fs::create_directories(t / "files");
             fs::create_directories(t / "info");
             if (chown(t.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
         },
         ERROR_ACCESS_DENIED, true},
    };
    for (const unusable_case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.needs_root && !running_as_root()) continue;
        sandbox box;
        c.make(box.trash);
        write_file(box.root / "f", "x");
        const std::vector<std::string> before = listing(box.root);
        EXPECT_EQ(shell_delete(wide_path(box.root / "f")).code, c.code);
        EXPECT_EQ(listing(box.root), before);
    }
}

TEST(trash, delete_without_allow_undo_is_refused) {
    sandbox box;
    write_file(box.root / "f", "x");
    EXPECT_EQ(shell_delete(wide_path(box.root / "f"), FOF_SILENT | FOF_NOCONFIRMATION).code,
              ERROR_NOT_SUPPORTED);
    EXPECT_EQ(read_file(box.root / "f"), "x");
    EXPECT_FALSE(fs::exists(box.trash / "info"));
}

TEST(trash, an_unpaired_surrogate_fails_the_call) {
    sandbox box;
    std::u16string p = wide_path(box.root) + u"\\a";
    p.push_back(static_cast<char16_t>(0xDBFF));
    EXPECT_NE(shell_delete(p).code, 0);
}

// Whatever call fails, the item is either where it was (and no info file names it) or in the
// trash with its info file: never gone, never half-trashed.
TEST(trash, fault_sweep_keeps_every_item) {
    const sys kinds[] = {sys::statx,  sys::realpath, sys::stat,      sys::lstat,  sys::mkdirat, sys::open,
                         sys::openat, sys::fstatat,  sys::write,     sys::fsync,  sys::close,   sys::renameat2};
    const int errors[] = {EACCES, ENOSPC, EROFS, EIO, EXDEV};
    for (const sys kind : kinds) {
        for (const int error : errors) {
            for (long nth = 1; nth <= 6; ++nth) {
                sandbox box;
                write_file(box.root / "Database" / "a.db", "data");
                posix::reset_syscall_counts();
                posix::fail_syscall(kind, nth, error);
                const shell_result r = shell_delete(wide_path(box.root / "Database"));
                posix::reset_syscall_faults();
                const bool in_place = read_file(box.root / "Database" / "a.db") == "data";
                const bool in_trash = read_file(box.trash / "files" / "Database" / "a.db") == "data";
                const auto infos = fs::exists(box.trash / "info") ? info_files(box.trash)
                                                                   : decltype(info_files(box.trash)){};
                SCOPED_TRACE(std::string(posix::syscall_name(kind)) + " #" + std::to_string(nth) +
                             " errno " + std::to_string(error));
                EXPECT_NE(in_place, in_trash);
                EXPECT_EQ(infos.size(), in_trash ? 1u : 0u);
                EXPECT_EQ(r.code == 0, in_trash);
            }
        }
    }
}

TEST(trash, crash_at_the_rename_leaves_the_item_and_a_complete_info_file) {
    sandbox box;
    write_file(box.root / "f", "x");
    EXPECT_DEATH(
        {
            posix::reset_syscall_counts();
            posix::abort_at_syscall(sys::renameat2, 1);
            shell_delete(wide_path(box.root / "f"));
        },
        "");
    EXPECT_EQ(read_file(box.root / "f"), "x");
    // The info file was whole before the move began; a reader sees an item it cannot restore,
    // never a half-written record.
    EXPECT_NE(read_file(box.trash / "info" / "f.trashinfo").find("\nDeletionDate="), std::string::npos);
}

// A second file system in a private mount namespace, when the test may make one.
struct second_file_system {
    fs::path mount;
    std::string skip_reason;

    second_file_system(const fs::path& where, const char* type) : mount(where) {
        if (!running_as_root()) {
            skip_reason = "needs root for a private mount namespace";
            return;
        }
        if (unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            skip_reason = "cannot make a private mount namespace";
            return;
        }
        fs::create_directories(mount);
        if (std::string(type) == "tmpfs") {
            if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=16m") != 0) skip_reason = "cannot mount tmpfs";
            return;
        }
        if (run_command("command -v mkfs.ext4 >/dev/null").status != 0) {
            // A missing tool is not this machine's limit but an install that went wrong.
            ADD_FAILURE() << "missing: mkfs.ext4 (Debian package e2fsprogs)";
            skip_reason = "mkfs.ext4 is missing";
            return;
        }
        const fs::path image = where.parent_path() / (where.filename().string() + ".img");
        const command_result r = run_command("truncate -s 24M '" + image.string() + "' && mkfs.ext4 -q -F '" +
                                             image.string() + "' && mount -o loop '" + image.string() + "' '" +
                                             mount.string() + "'");
        if (r.status != 0) skip_reason = "no loop device for an ext4 image: " + r.output;
    }
    ~second_file_system() {
        if (skip_reason.empty()) umount2(mount.c_str(), MNT_DETACH);
    }
};

TEST(trash, top_folder_trash_on_another_file_system) {
    sandbox box;
    freeze_clock();
    second_file_system other(box.root / "media", "ext4");
    if (!other.skip_reason.empty()) GTEST_SKIP() << other.skip_reason;
    const std::string uid = std::to_string(geteuid());
    write_file(other.mount / "w" / "d" / "file name", "far");
    ASSERT_EQ(shell_delete(wide_path(other.mount / "w" / "d")).code, 0);
    const fs::path trash = other.mount / (".Trash-" + uid);
    EXPECT_EQ(read_file(trash / "files" / "d" / "file name"), "far");
    EXPECT_EQ(read_file(trash / "info" / "d.trashinfo"), info_text("w/d"));
    EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(box.trash / "files" / "d"));

    // An administrator's sticky .Trash is used through its $uid folder.
    fs::create_directories(other.mount / ".Trash");
    fs::permissions(other.mount / ".Trash", fs::perms::all | fs::perms::sticky_bit);
    write_file(other.mount / "second", "2");
    ASSERT_EQ(shell_delete(wide_path(other.mount / "second")).code, 0);
    EXPECT_EQ(read_file(other.mount / ".Trash" / uid / "files" / "second"), "2");
    EXPECT_EQ(read_file(other.mount / ".Trash" / uid / "info" / "second.trashinfo"), info_text("second"));

    // The trash folders themselves and the mount point are refused.
    const std::vector<std::string> before = listing(other.mount);
    EXPECT_NE(shell_delete(wide_path(other.mount / ".Trash")).code, 0);
    EXPECT_NE(shell_delete(wide_path(trash)).code, 0);
    EXPECT_NE(shell_delete(wide_path(trash / "files" / "d")).code, 0);
    EXPECT_EQ(shell_delete(wide_path(other.mount)).code, ERROR_BUSY);
    EXPECT_EQ(listing(other.mount), before);
}

// The same on a second file system: beside its top-folder trashes, not in them.
TEST(trash, names_that_only_begin_like_a_top_folder_trash_are_trashed) {
    sandbox box;
    second_file_system other(box.root / "media", "ext4");
    if (!other.skip_reason.empty()) GTEST_SKIP() << other.skip_reason;
    const std::string uid = std::to_string(geteuid());
    fs::create_directories(other.mount / ".Trash");
    fs::permissions(other.mount / ".Trash", fs::perms::all | fs::perms::sticky_bit);
    const fs::path admin_trash = other.mount / ".Trash" / uid;
    const std::string beside_both[] = {".Trash-" + uid + "x", ".Trash-" + uid + "0", ".Trash-",
                                       ".Trash.old", ".Tras"};
    for (const std::string& name : beside_both) {
        SCOPED_TRACE(name);
        write_file(other.mount / name / "inside", "mine");
        EXPECT_EQ(shell_delete(wide_path(other.mount / name)).code, 0);
        EXPECT_FALSE(fs::exists(other.mount / name));
        EXPECT_EQ(read_file(admin_trash / "files" / name / "inside"), "mine");
    }
    // Without an administrator's trash the user's own serves, beside its neighbours.
    fs::remove_all(other.mount / ".Trash");
    const fs::path own_trash = other.mount / (".Trash-" + uid);
    for (const std::string& name : {".Trash-" + uid + "x", std::string(".Trash-")}) {
        SCOPED_TRACE(name);
        write_file(other.mount / name, "mine");
        EXPECT_EQ(shell_delete(wide_path(other.mount / name)).code, 0);
        EXPECT_EQ(read_file(own_trash / "files" / name), "mine");
    }
}

TEST(trash, a_dot_trash_that_is_not_sticky_or_is_a_link_is_passed_over) {
    sandbox box;
    second_file_system other(box.root / "media", "ext4");
    if (!other.skip_reason.empty()) GTEST_SKIP() << other.skip_reason;
    const std::string uid = std::to_string(geteuid());
    fs::create_directories(other.mount / ".Trash");
    fs::permissions(other.mount / ".Trash", fs::perms::all);  // no sticky bit
    write_file(other.mount / "a", "a");
    ASSERT_EQ(shell_delete(wide_path(other.mount / "a")).code, 0);
    EXPECT_FALSE(fs::exists(other.mount / ".Trash" / uid));
    EXPECT_EQ(read_file(other.mount / (".Trash-" + uid) / "files" / "a"), "a");

    fs::remove(other.mount / ".Trash");
    fs::create_directories(other.mount / "sticky");
    fs::permissions(other.mount / "sticky", fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory_symlink("sticky", other.mount / ".Trash");
    write_file(other.mount / "b", "b");
    ASSERT_EQ(shell_delete(wide_path(other.mount / "b")).code, 0);
    EXPECT_FALSE(fs::exists(other.mount / "sticky" / uid));
    EXPECT_EQ(read_file(other.mount / (".Trash-" + uid) / "files" / "b"), "b");
}

TEST(trash, a_mount_point_is_refused) {
    sandbox box;
    second_file_system other(box.root / "mnt", "tmpfs");
    if (!other.skip_reason.empty()) GTEST_SKIP() << other.skip_reason;
    write_file(other.mount / "inside", "x");
    EXPECT_EQ(shell_delete(wide_path(other.mount)).code, ERROR_BUSY);
    fs::create_directories(box.root / "detour");
    EXPECT_EQ(shell_delete(wide_path(box.root) + u"\\detour\\..\\mnt").code, ERROR_BUSY);
    EXPECT_EQ(read_file(other.mount / "inside"), "x");
}

// Without a usable home trash nothing is trashed, on any file system: an item on a second one
// must not go to that mount's top-folder trash because the data folder is a FIFO or a file, or
// the home trash is not a folder.
TEST(trash, without_a_usable_home_trash_an_item_elsewhere_stays_too) {
    struct unusable_case {
        const char* label;
        void (*make)(const sandbox& box);
    };
    const unusable_case cases[] = {
        {"XDG_DATA_HOME a FIFO",
         [](const sandbox& box) {
             if (mkfifo((box.root / "fifo").c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
             setenv("XDG_DATA_HOME", (box.root / "fifo").c_str(), 1);
         }},
        {"XDG_DATA_HOME a file",
         [](const sandbox& box) {
             write_file(box.root / "file", "not a folder");
             setenv("XDG_DATA_HOME", (box.root / "file").c_str(), 1);
         }},
        {"the home trash a file", [](const sandbox& box) { write_file(box.trash, "not a folder"); }},
    };
    for (const unusable_case& c : cases) {
        SCOPED_TRACE(c.label);
        sandbox box;
        second_file_system other(box.root / "media", "ext4");
        if (!other.skip_reason.empty()) GTEST_SKIP() << other.skip_reason;
        fs::remove_all(box.trash);
        c.make(box);
        write_file(other.mount / "b", "b");
        EXPECT_EQ(shell_delete(wide_path(other.mount / "b")).code, ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(read_file(other.mount / "b"), "b");
        EXPECT_FALSE(fs::exists(other.mount / (".Trash-" + std::to_string(geteuid()))));
        EXPECT_FALSE(fs::exists(other.mount / ".Trash"));
    }
}

// Which trash serves the home file system is decided on resolved folders: a ".." in
// XDG_DATA_HOME or HOME is a valid path, as the kernel resolves it. Where no home trash can be
// named or resolved, nothing is trashed at all, not even into a top-folder trash. The home is on
// a file system of its own, so a wrong top-folder trash lands inside the test's image.
TEST(trash, the_home_trash_is_found_on_resolved_folders_or_nothing_is_trashed) {
    sandbox box;
    freeze_clock();
    second_file_system disk(box.root / "disk", "ext4");
    if (!disk.skip_reason.empty()) GTEST_SKIP() << disk.skip_reason;
    const fs::path home = disk.mount / "home";
    const fs::path trash = home / ".local" / "share" / "Trash";
    fs::create_directories(home / ".local" / "spare");
    fs::create_directories(disk.mount / "other");
    const std::string top_trash = ".Trash-" + std::to_string(geteuid());
    struct home_case {
        const char* label;
        const char* home;       // below the disk; null: unset
        const char* data_home;  // below the disk, or as given when it does not start with "/"; null: unset
        bool trashed;
    };
    const home_case cases[] = {
        {"XDG_DATA_HOME through ..", "/home", "/home/.local/spare/../share", true},
        {"HOME through ..", "/other/../home", nullptr, true},
        {"HOME through .. and a double slash", "//other/..//home/", nullptr, true},
        {"XDG_DATA_HOME through a missing folder and ..", "/home", "/home/.local/missing/../share", false},
        {"no HOME, no XDG_DATA_HOME", nullptr, nullptr, false},
        {"no HOME, XDG_DATA_HOME relative", nullptr, "relative/share", false},
    };
    for (const home_case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(trash);
        fs::remove_all(disk.mount / top_trash);
        write_file(home / "Documents" / "f", "x");
        if (c.home) {
            setenv("HOME", (disk.mount.string() + c.home).c_str(), 1);
        } else {
            unsetenv("HOME");
        }
        if (c.data_home) {
            const std::string v = c.data_home[0] == '/' ? disk.mount.string() + c.data_home : c.data_home;
            setenv("XDG_DATA_HOME", v.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        const shell_result r = shell_delete(wide_path(home / "Documents" / "f"));
        EXPECT_FALSE(fs::exists(disk.mount / top_trash));
        if (c.trashed) {
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(read_file(trash / "files" / "f"), "x");
            EXPECT_EQ(read_file(trash / "info" / "f.trashinfo"), info_text((home / "Documents" / "f").string()));
            // The trash itself is refused, whichever way its path is written.
            EXPECT_EQ(shell_delete(wide_path(trash / "files" / "f")).code, ERROR_INVALID_PARAMETER);
            EXPECT_EQ(shell_delete(wide_path(home / ".local" / "share")).code, ERROR_INVALID_PARAMETER);
            EXPECT_EQ(read_file(trash / "files" / "f"), "x");
        } else {
            EXPECT_EQ(r.code, ERROR_NOT_SUPPORTED);
            EXPECT_EQ(read_file(home / "Documents" / "f"), "x");
            EXPECT_FALSE(fs::exists(trash));
        }
    }
}

// An item path with ".." in it names what the kernel finds there: ".." is taken through the
// real folders, so after a link it leads to the link target's parent, never lexically back. The
// info file records that resolved place. A ".." through a missing folder names nothing, a last
// component "." or ".." names no item, and the trash and the folders above it stay refused
// however the path reaches them.
TEST(trash, a_path_through_dotdot_is_taken_as_the_kernel_resolves_it) {
    struct dotdot_case {
        const char* label;
        const char* path;      // below the sandbox root; "/" separates, as the seam allows "\"
        int code;
        const char* trashed;   // the content that went to the trash as "f", or null
        const char* recorded;  // the Path= below the sandbox root
    };
    const dotdot_case cases[] = {
        {"through a folder", "detour\\..\\f", 0, "root f", "f"},
        {"through two folders", "detour\\deeper\\..\\..\\f", 0, "root f", "f"},
        {"through a link to a folder", "link\\..\\f", 0, "real f", "real/f"},
        {"through a link, with // and .", "link//..\\.\\f", 0, "real f", "real/f"},
        {"a link after the ..", "detour\\..\\link\\g", 0, "sub g", "link/g"},
        {"through a missing folder", "missing\\..\\f", ERROR_FILE_NOT_FOUND, nullptr, nullptr},
        {"through a file", "f\\..\\f", ERROR_FILE_NOT_FOUND, nullptr, nullptr},
        {"ending in ..", "real\\sub\\..", ERROR_INVALID_PARAMETER, nullptr, nullptr},
        {"ending in .", "real\\.", ERROR_INVALID_PARAMETER, nullptr, nullptr},
        {"ending in .. and a separator", "real\\sub\\..\\", ERROR_INVALID_PARAMETER, nullptr, nullptr},
        {"the trash through ..", "detour\\..\\home\\.local\\share\\Trash", ERROR_INVALID_PARAMETER, nullptr, nullptr},
        {"inside the trash through ..", "home\\.local\\share\\Trash\\files\\..\\files\\old", ERROR_INVALID_PARAMETER, nullptr, nullptr},
        {"above the trash through ..", "detour\\..\\home", ERROR_INVALID_PARAMETER, nullptr, nullptr},
    };
    for (const dotdot_case& c : cases) {
        SCOPED_TRACE(c.label);
        sandbox box;
        freeze_clock();
        ASSERT_EQ(box.home, box.root / "home");
        write_file(box.trash / "files" / "old", "old");
        write_file(box.trash / "info" / "old.trashinfo", "[Trash Info]\n");
        write_file(box.root / "f", "root f");
        write_file(box.root / "real" / "f", "real f");
        write_file(box.root / "real" / "sub" / "g", "sub g");
        fs::create_directories(box.root / "detour" / "deeper");
        fs::create_directory_symlink(box.root / "real" / "sub", box.root / "link");
        const std::vector<std::string> before = listing(box.root);
        const std::u16string path = wide_path(box.root) + u"\\" + fs::path(c.path).u16string();
        EXPECT_EQ(shell_delete(path).code, c.code);
        if (!c.trashed) {
            EXPECT_EQ(listing(box.root), before);
            continue;
        }
        const std::string name = fs::path(c.recorded).filename().string();
        EXPECT_EQ(read_file(box.trash / "files" / name), c.trashed);
        EXPECT_EQ(read_file(box.trash / "info" / (name + ".trashinfo")), info_text((box.root / c.recorded).string()));
        EXPECT_FALSE(fs::exists(box.root / c.recorded));
        EXPECT_TRUE(fs::is_symlink(box.root / "link"));
    }
}

// Trash names are shortened at a byte of the raw name, which need not be UTF-8; a cut never
// splits a UTF-8 sequence that is there, and never leaves an empty name.
TEST(trash, long_names_are_cut_at_a_byte_of_the_raw_name_and_never_to_nothing) {
    struct name_case {
        const char* label;
        std::string name;
        std::string first_trash_name;  // the second copy is numbered from it
    };
    const std::string cont(250, '\xB5');  // bytes that would continue a UTF-8 sequence
    const name_case cases[] = {
        {"Latin-1 bytes only", cont, cont.substr(0, 245)},
        {"Latin-1 bytes with an extension", cont + ".db", cont.substr(0, 242) + ".db"},
        {"a lead byte without its sequence", std::string(244, 'a') + "\xC3" + std::string(10, 'b'),
         std::string(244, 'a') + "\xC3"},
        {"UTF-8 across the cut", std::string(244, 'a') + "\xC3\xA9" + std::string(9, 'b'), std::string(244, 'a')},
        {"only UTF-8 continuation bytes after one lead", "\xE9" + cont, "\xE9" + cont.substr(0, 244)},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.label);
        sandbox box;
        freeze_clock();
        for (int copy = 0; copy < 2; ++copy) {
            write_file(box.root / c.name, "copy " + std::to_string(copy));
            ASSERT_EQ(posix::trash_item((box.root / c.name).string()), 0);
        }
        const auto infos = info_files(box.trash);
        ASSERT_EQ(infos.size(), 2u);
        for (const auto& [trash_name, info] : infos) {
            EXPECT_FALSE(trash_name.empty());
            EXPECT_LE(trash_name.size(), 245u);
            EXPECT_NE(info.find("\nPath=" + box.root.string() + "/"), std::string::npos);
        }
        EXPECT_EQ(read_file(box.trash / "files" / c.first_trash_name), "copy 0");
        const std::size_t dot = c.first_trash_name.find('.', 1);
        const std::string numbered = dot == std::string::npos
                                         ? c.first_trash_name.substr(0, 243) + ".2"
                                         : c.first_trash_name.substr(0, dot - 2) + ".2" + c.first_trash_name.substr(dot);
        EXPECT_EQ(read_file(box.trash / "files" / numbered), "copy 1");
    }
}

// A cut never splits a character of a UTF-8 name, whatever its length and wherever it stands
// before the cut: the first copy's name, the numbered second copy's (the number pushes the name
// past the limit again) and both info files keep whole characters.
TEST(trash, long_utf8_names_are_cut_between_characters) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // four bytes
    const std::string euro = "\xE2\x82\xAC";        // three bytes
    const std::string e_acute = "\xC3\xA9";          // two bytes
    struct cut_case {
        std::string name;
        std::string first;   // its name in the trash
        std::string second;  // the next copy's
    };
    const auto a = [](std::size_t n) { return std::string(n, 'a'); };
    const cut_case cases[] = {
        // The character ends exactly at the limit: kept.
        {a(241) + emoji + "bb", a(241) + emoji, a(241) + ".2"},
        // The cut falls after its first, second or third byte: the character goes whole.
        {a(242) + emoji + "bb", a(242), a(242) + ".2"},
        {a(243) + emoji + "bb", a(243), a(243) + ".2"},
        {a(244) + emoji + "bb", a(244), a(243) + ".2"},
        {a(243) + euro + "bb", a(243), a(243) + ".2"},
        {a(244) + euro + "bb", a(244), a(243) + ".2"},
        {a(244) + e_acute + "bb", a(244), a(243) + ".2"},
        // Cut before the extension, which stays whole.
        {a(239) + emoji + ".db", a(239) + ".db", a(239) + ".2.db"},
        {a(238) + emoji + emoji + ".db", a(238) + emoji + ".db", a(238) + ".2.db"},
        // The name fits; only the number makes the cut, and it lands inside the character.
        {a(237) + emoji + ".db", a(237) + emoji + ".db", a(237) + ".2.db"},
        {a(238) + euro + ".db", a(238) + euro + ".db", a(238) + ".2.db"},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        sandbox box;
        freeze_clock();
        for (int copy = 0; copy < 2; ++copy) {
            write_file(box.root / c.name, "copy " + std::to_string(copy));
            ASSERT_EQ(shell_delete(wide_path(box.root / c.name)).code, 0);
        }
        std::vector<std::string> names{c.first, c.second};
        std::sort(names.begin(), names.end());
        EXPECT_EQ(listing(box.trash / "files"), names);
        std::vector<std::string> info_names;
        for (const auto& [trash_name, info] : info_files(box.trash)) {
            info_names.push_back(trash_name);
            EXPECT_NE(info.find("\nPath=" + box.root.string() + "/aaa"), std::string::npos) << info;
        }
        EXPECT_EQ(info_names, names);
        EXPECT_EQ(read_file(box.trash / "files" / c.first), "copy 0");
        EXPECT_EQ(read_file(box.trash / "files" / c.second), "copy 1");
    }
}

// A file system that takes shorter names than it claims answers ENAMETOOLONG for the info file:
// the name is cut shorter again, and that cut too falls between characters.
TEST(trash, a_name_cut_again_for_a_file_system_of_shorter_names_keeps_whole_characters) {
    sandbox box;
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string name = std::string(226, 'a') + emoji + std::string(20, 'b');
    write_file(box.root / name, "x");
    fs::create_directories(box.trash / "info");
    fs::create_directories(box.trash / "files");
    posix::fail_syscall(sys::openat, 1, ENAMETOOLONG);
    ASSERT_EQ(shell_delete(wide_path(box.root / name)).code, 0);
    EXPECT_EQ(listing(box.trash / "files"), std::vector<std::string>{std::string(226, 'a')});
    EXPECT_EQ(listing(box.trash / "info"), std::vector<std::string>{std::string(226, 'a') + ".trashinfo"});
}

// The case that found it: a Yes to a clash on such a name trashes the old file and moves the
// new one in.
TEST(trash, a_yes_to_a_clash_on_a_long_raw_name_trashes_the_old_file) {
    sandbox box;
    fake_terminal tty;
    const std::string name(250, '\xB5');
    const fs::path src = box.root / "Documents" / "Lark" / "Sound Banks";
    const fs::path dst = box.root / "Documents" / "Sound Banks";
    write_file(src / name, "new");
    write_file(dst / name, "old");
    tty.answer({"y"});
    const shell_result r = shell_move(wide_path(src) + u"\\*.*", wide_path(dst));
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(read_file(dst / name), "new");
    EXPECT_FALSE(fs::exists(src / name));
    EXPECT_EQ(read_file(box.trash / "files" / name.substr(0, 245)), "old");
}

}  // namespace
