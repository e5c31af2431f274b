// What a power cut at any call of a move or a trash would find, judged on the order of the calls
// that make names and make them durable: every folder the layer makes and then fills is durable
// before the first item goes in, an item goes into the trash only once its info file is, and a
// source goes only once its copy's bytes and name are, on a FUSE drive by an fsync of the copy
// itself, since a sync of the whole drive counts for nothing there.
#include <gtest/gtest.h>

#include "platform/posix/kernel/syscalls.h"
#include "platform/win32_api.h"
#include "tests/posix/disk_call_recorder.h"
#include "tests/posix/durability_judges.h"
#include "tests/posix/fuse_drive.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace {

using posix::sys;

#define NEEDS_DRIVES()                                                        \
    if (const std::string why = why_no_drives(); !why.empty()) GTEST_SKIP() << why

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

namespace fs = std::filesystem;
using power_cut::disk_call_recording;
using power_cut::made_folder;
using power_cut::names_in_fresh_folders;
using power_cut::sources_removed_too_soon;
using power_cut::trash_entries_not_durable;

// The demo's moves on one disk, each into folders that are not there yet.
TEST(durability, every_folder_a_move_makes_is_durable_before_the_first_item_goes_in) {
    struct move_case {
        const char* what;
        std::vector<std::string> files;  // below the sandbox
        std::string from, to;            // the move's pFrom and pTo, below the sandbox
        std::string made_folder;         // the folder the items arrive in
        bool made_by_the_core_first;     // SHCreateDirectoryExW before the move, as the core does
    };
    const move_case cases[] = {
        {"the sound banks into a new Sound Banks folder",
         {"Documents/Tivalde/Lark/Sound Banks/Kick.wav", "Documents/Tivalde/Lark/Sound Banks/Pad.wav"},
         "Documents/Tivalde/Lark/Sound Banks/*.*", "Documents/Tivalde/Sound Banks", "Documents/Tivalde/Sound Banks",
         false},
        {"the same with the folder made first",
         {"Documents/Tivalde/Lark/Sound Banks/Kick.wav", "Documents/Tivalde/Lark/Sound Banks/Pad.wav"},
         "Documents/Tivalde/Lark/Sound Banks/*.*", "Documents/Tivalde/Sound Banks", "Documents/Tivalde/Sound Banks",
         true},
        {"the first beta's settings to a new full name",
         {"Summit/Summit Beta/Settings/settings-1.json"}, "Summit/Summit Beta/Settings/settings-1.json",
         "Summit/Summit Beta/Settings/0.9.4/settings-1.json", "Summit/Summit Beta/Settings/0.9.4", false},
        {"the database into two new levels of folders",
         {"Summit/Summit Beta/Database/user-1.db"}, "Summit/Summit Beta/Database/user-1.db",
         "Summit/Summit Beta/Databases/0.9/user-1.db", "Summit/Summit Beta/Databases/0.9", false},
    };
    for (const move_case& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox box;
        for (const std::string& f : c.files) write_file(box.root / f, "bytes of " + f);
        disk_call_recording journal;
        if (c.made_by_the_core_first) {
            EXPECT_EQ(native_platform().SHCreateDirectoryExW(nullptr, wide(wide_path(box.root / c.to)), nullptr), 0);
        }
        const shell_result r = shell_move(wide_path(box.root / c.from), wide_path(box.root / c.to));
        EXPECT_EQ(r.code, 0);
        for (const std::string& f : c.files) {
            const fs::path arrived = box.root / c.made_folder / fs::path(f).filename();
            EXPECT_EQ(read_file(arrived), "bytes of " + f);
        }
        EXPECT_TRUE(made_folder(journal.calls(), box.root / c.made_folder));
        EXPECT_EQ(joined(names_in_fresh_folders(journal.calls())), "");
    }
}

// A Yes to a clash sends the file in the way to the trash, and the new one takes its name: the
// old one's name in the trash is durable first, on one disk and across two.
TEST(durability, a_file_that_a_yes_replaces_is_durable_in_the_trash_before_the_new_one_takes_its_place) {
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "across file systems" : "on one file system");
        sandbox box;
        const fs::path from = box.root / "Lark" / "Sound Banks", to = box.home / "Tivalde" / "Sound Banks";
        write_file(from / "Kick.wav", "new kick");
        write_file(to / "Kick.wav", "old kick");
        if (across) posix::fail_syscall(sys::renameat2, 1, EXDEV);
        disk_call_recording journal;
        EXPECT_EQ(shell_move(wide_path(from) + u"\\*.*", wide_path(to), 0x5280 | FOF_NOCONFIRMATION).code, 0);
        EXPECT_EQ(read_file(to / "Kick.wav"), "new kick");
        EXPECT_EQ(read_file(box.trash / "files" / "Kick.wav"), "old kick");
        EXPECT_EQ(joined(trash_entries_not_durable(journal.calls())), "");
        EXPECT_EQ(joined(names_in_fresh_folders(journal.calls())), "");
    }
}

// The home trash made on first use, from nothing or from part of it, and one already there.
TEST(durability, an_item_goes_into_the_trash_only_once_its_info_file_and_the_trash_folders_are_durable) {
    struct trash_case {
        const char* what;
        std::vector<std::string> folders_before;  // below the data folder
    };
    const trash_case cases[] = {
        {"no data folder yet", {}},
        {"a data folder without a trash", {"."}},
        {"a trash without its info and files folders", {"Trash"}},
        {"a whole trash", {"Trash/info", "Trash/files"}},
    };
    for (const trash_case& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox box;
        for (const std::string& f : c.folders_before) fs::create_directories(box.data / f);
        write_file(box.home / "Documents" / "old.wav", "old take");
        fs::create_directories(box.home / "Documents" / "Old Banks" / "deep");
        write_file(box.home / "Documents" / "Old Banks" / "deep" / "bank.wav", "bank");
        disk_call_recording journal;
        EXPECT_EQ(shell_delete(wide_path(box.home / "Documents" / "old.wav")).code, 0);
        EXPECT_EQ(shell_delete(wide_path(box.home / "Documents" / "Old Banks")).code, 0);
        EXPECT_EQ(read_file(box.trash / "files" / "old.wav"), "old take");
        EXPECT_EQ(read_file(box.trash / "files" / "Old Banks" / "deep" / "bank.wav"), "bank");
        EXPECT_EQ(listing(box.trash / "info"), (std::vector<std::string>{"Old Banks.trashinfo", "old.wav.trashinfo"}));
        EXPECT_EQ(joined(names_in_fresh_folders(journal.calls())), "");
        EXPECT_EQ(joined(trash_entries_not_durable(journal.calls())), "");
    }
}

constexpr drive_kind drives[] = {drive_kind::exfat, drive_kind::ntfs};

// Across file systems: on a FUSE drive each copy is fsynced itself, and its folder, before its
// source goes; on an ordinary file system one sync of the target serves the whole batch.
TEST(durability, no_source_goes_before_its_copy_is_durable_on_a_fuse_drive) {
    NEEDS_DRIVES();
    for (const drive_kind kind : drives) {
        for (const bool with_tmpfile_refused : {false, true}) {
            SCOPED_TRACE(std::string(drive_name(kind)) + (with_tmpfile_refused ? ", named copies" : ""));
            sandbox box;
            fuse_drive drive(kind, box.root / "drive.img", box.root / "drive");
            ASSERT_EQ(drive.error, "");
            const fs::path from = box.root / "Lark" / "Sound Banks", to = drive.root / "Tivalde" / "Sound Banks";
            write_file(from / "Kick.wav", std::string(300000, 'k'));
            write_file(from / "Pad.wav", "pad");
            write_file(from / "empty.wav", "");
            if (with_tmpfile_refused) posix::fail_syscall(sys::open_tmpfile, 1, EOPNOTSUPP, true);
            disk_call_recording journal;
            const shell_result r = shell_move(wide_path(from) + u"\\*.*", wide_path(to));
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(listing(to), (std::vector<std::string>{"Kick.wav", "Pad.wav", "empty.wav"}));
            EXPECT_EQ(read_file(to / "Kick.wav"), std::string(300000, 'k'));
            EXPECT_TRUE(listing(from).empty());
            EXPECT_EQ(joined(sources_removed_too_soon(journal.calls(), from, to)), "");
            EXPECT_EQ(joined(names_in_fresh_folders(journal.calls())), "");
        }
    }
}

TEST(durability, across_ordinary_file_systems_one_sync_still_serves_the_batch) {
    sandbox box;
    const fs::path from = box.root / "Lark" / "Sound Banks", to = box.root / "Tivalde" / "Sound Banks";
    for (int i = 0; i < 20; ++i) write_file(from / ("bank-" + std::to_string(i) + ".wav"), "bank " + std::to_string(i));
    posix::fail_syscall(sys::renameat2, 1, EXDEV);
    disk_call_recording journal;
    EXPECT_EQ(shell_move(wide_path(from) + u"\\*.*", wide_path(to)).code, 0);
    EXPECT_EQ(listing(to).size(), 20u);
    EXPECT_EQ(joined(sources_removed_too_soon(journal.calls(), from, to)), "");
    EXPECT_EQ(joined(names_in_fresh_folders(journal.calls())), "");
    EXPECT_EQ(posix::syscall_count(sys::syncfs), 1);
}

// An item on the drive goes to the drive's own trash, made on first use.
TEST(durability, a_drives_trash_made_on_first_use_is_durable_before_an_item_goes_in) {
    NEEDS_DRIVES();
    for (const drive_kind kind : drives) {
        SCOPED_TRACE(drive_name(kind));
        sandbox box;
        fuse_drive drive(kind, box.root / "drive.img", box.root / "drive");
        ASSERT_EQ(drive.error, "");
        write_file(drive.root / "Old Banks" / "bank.wav", "bank");
        disk_call_recording journal;
        EXPECT_EQ(shell_delete(wide_path(drive.root / "Old Banks")).code, 0);
        EXPECT_EQ(read_file(drive.root / ".Trash-0" / "files" / "Old Banks" / "bank.wav"), "bank");
        EXPECT_EQ(joined(names_in_fresh_folders(journal.calls())), "");
        EXPECT_EQ(joined(trash_entries_not_durable(journal.calls())), "");
    }
}

}  // namespace
