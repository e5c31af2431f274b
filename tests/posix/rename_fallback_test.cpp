// A file system that cannot rename without replacing (renameat2 answers EINVAL, as FUSE drives
// do, or ENOSYS, as older kernels do): the trash and the move still never replace a file, not
// even one that appears at the last moment, and what they move arrives whole.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/kernel/win32_errors.h"
#include "tests/posix/fake_terminal.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace {

using posix::sys;

constexpr int missing_feature_errors[] = {EINVAL, ENOSYS};

const char* error_name(int error) { return error == EINVAL ? "EINVAL" : "ENOSYS"; }

// Every rename that may not replace answers as a file system without that kind of rename.
void no_rename_without_replacing(int error, long from = 1) {
    posix::fail_syscall(sys::renameat2, from, error, true);
}

TEST(rename_fallback, the_trash_takes_files_and_folders) {
    for (const int error : missing_feature_errors) {
        SCOPED_TRACE(error_name(error));
        sandbox box;
        write_file(box.root / "old.db", "db");
        write_file(box.root / "Old Folder" / "inside.wav", "w");
        write_file(box.trash / "files" / "keep.db", "already trashed");
        no_rename_without_replacing(error);
        EXPECT_EQ(shell_delete(wide_path(box.root / "old.db")).code, 0);
        EXPECT_EQ(shell_delete(wide_path(box.root / "Old Folder")).code, 0);
        EXPECT_FALSE(fs::exists(box.root / "old.db"));
        EXPECT_FALSE(fs::exists(box.root / "Old Folder"));
        EXPECT_EQ(listing(box.trash / "files"),
                  (std::vector<std::string>{"Old Folder/", "Old Folder/inside.wav", "keep.db", "old.db"}));
        EXPECT_EQ(read_file(box.trash / "files" / "old.db"), "db");
        EXPECT_EQ(read_file(box.trash / "files" / "keep.db"), "already trashed");
        EXPECT_EQ(info_files(box.trash).size(), 2u);
    }
}

TEST(rename_fallback, a_move_within_one_file_system_takes_files_folders_and_links) {
    for (const int error : missing_feature_errors) {
        SCOPED_TRACE(error_name(error));
        sandbox box;
        const fs::path s = box.root / "s", d = box.root / "d";
        write_file(s / "a.wav", "a");
        write_file(s / "kit" / "k.wav", "k");
        fs::create_symlink("a.wav", s / "link");
        no_rename_without_replacing(error);
        const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d), FOF_NOCONFIRMMKDIR);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(listing(d), (std::vector<std::string>{"a.wav", "kit/", "kit/k.wav", "link -> a.wav"}));
        EXPECT_EQ(fs::hard_link_count(d / "a.wav"), 1u);
        EXPECT_TRUE(listing(s).empty());
    }
}

// A file that appears under the target name after the last look and before the rename is never
// replaced: the rename goes where nothing can be replaced, or not at all.
fs::path appearing_at;
int appear_before_placing(sys which, long) {
    if ((which == sys::renameat || which == sys::linkat) && !fs::exists(appearing_at))
        write_file(appearing_at, "appeared meanwhile");
    return 0;
}

TEST(rename_fallback, a_file_that_appears_at_the_last_moment_is_never_replaced) {
    for (const int error : missing_feature_errors) {
        for (const bool across : {false, true}) {
            SCOPED_TRACE(std::string(error_name(error)) + (across ? ", across file systems" : ""));
            sandbox box;
            const fs::path s = box.root / "s", d = box.root / "d";
            write_file(s / "a.wav", "the only a");
            fs::create_directories(d);
            posix::set_terminal_path_for_tests((box.root / "no terminal").c_str());
            if (across) {
                posix::fail_syscall(sys::renameat2, 1, EXDEV);
                posix::fail_syscall(sys::open_tmpfile, 1, EOPNOTSUPP, true);
                no_rename_without_replacing(error, 2);
            } else {
                no_rename_without_replacing(error);
            }
            appearing_at = d / "a.wav";
            posix::set_syscall_gate(appear_before_placing);
            const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
            posix::reset_syscall_faults();
            EXPECT_NE(r.code, 0);
            EXPECT_EQ(read_file(d / "a.wav"), "appeared meanwhile");
            EXPECT_EQ(read_file(s / "a.wav"), "the only a");
            EXPECT_EQ(listing(d), std::vector<std::string>{"a.wav"});
        }
    }
}

TEST(rename_fallback, an_item_is_never_trashed_over_a_name_that_appears_meanwhile) {
    for (const int error : missing_feature_errors) {
        SCOPED_TRACE(error_name(error));
        sandbox box;
        write_file(box.root / "old.db", "db");
        fs::create_directories(box.trash / "files");
        fs::create_directories(box.trash / "info");
        no_rename_without_replacing(error);
        appearing_at = box.trash / "files" / "old.db";
        posix::set_syscall_gate(appear_before_placing);
        shell_delete(wide_path(box.root / "old.db"));
        posix::reset_syscall_faults();
        EXPECT_EQ(read_file(box.trash / "files" / "old.db"), "appeared meanwhile");
        // The item is where it was, or in the trash under a name of its own with its info file.
        const bool stayed = read_file(box.root / "old.db") == "db";
        const auto infos = info_files(box.trash);
        EXPECT_EQ(infos.size(), stayed ? 0u : 1u);
        if (!stayed) {
            EXPECT_EQ(read_file(box.trash / "files" / infos.at(0).first), "db");
        }
    }
}

// A Yes sent the old file to the trash and the new one then failed to arrive: the old one comes
// back to its place through the same fallback, never left in the trash.
TEST(rename_fallback, a_file_a_yes_sent_to_the_trash_comes_back_when_the_new_one_fails) {
    for (const int error : missing_feature_errors) {
        SCOPED_TRACE(error_name(error));
        sandbox box;
        const fs::path s = box.root / "s", d = box.root / "d";
        fake_terminal tty;
        write_file(s / "kit.wav", "new");
        write_file(d / "kit.wav", "old");
        tty.answer({"y"});
        posix::fail_syscall(sys::renameat2, 1, EXDEV);
        no_rename_without_replacing(error, 2);
        posix::fail_syscall(sys::fsync, 2, EIO);  // the target folder's sync, after the Yes
        const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
        posix::reset_syscall_faults();
        EXPECT_NE(r.code, 0);
        EXPECT_EQ(read_file(d / "kit.wav"), "old");
        EXPECT_EQ(read_file(s / "kit.wav"), "new");
        EXPECT_TRUE(listing(box.trash / "files").empty());
        EXPECT_TRUE(listing(box.trash / "info").empty());
    }
}

}  // namespace
