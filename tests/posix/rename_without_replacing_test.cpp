// The rename that never replaces, on a file system that lacks renameat2(RENAME_NOREPLACE) and
// perhaps hard links too (as exFAT through FUSE): its fallbacks replace nothing that another run
// or another program puts under the new name, leave a file under one name when they fail, and
// remove only what is theirs. The system-call table plays the file system and the other run.
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/dialogs/terminal.h"
#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/kernel/win32_errors.h"
#include "tests/posix/fake_terminal.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace {

using posix::sys;

// Where a move goes: a rename within one file system, or a copy across under a temporary name
// that is then renamed into place.
struct move_way {
    const char* label;
    bool across;
};
constexpr move_way move_ways[] = {{"within one file system", false}, {"across file systems", true}};

// The target's file system has no rename without replacing (nor unnamed files, for a copy).
void without_no_replace_rename(bool across) {
    if (across) {
        posix::fail_syscall(sys::renameat2, 1, EXDEV);
        posix::fail_syscall(sys::renameat2, 2, EINVAL, true);
        posix::fail_syscall(sys::open_tmpfile, 1, EOPNOTSUPP, true);
    } else {
        posix::fail_syscall(sys::renameat2, 1, EINVAL, true);
    }
}

// One file, a.wav, to move from s into the folder d, in a throwaway home.
struct one_file_to_move {
    sandbox box;
    fs::path s = box.root / "s", d = box.root / "d";
    one_file_to_move() {
        write_file(s / "a.wav", "ours");
        fs::create_directories(d);
    }
    shell_result move() const { return shell_move(wide_path(s) + u"\\*.*", wide_path(d)); }
};

void no_terminal(const sandbox& box) { posix::set_terminal_path_for_tests((box.root / "no terminal").c_str()); }

// Another run of the program that holds the target folder's lock: it has looked, found the
// name free, and renames its own file there once it is its turn. Each run locks the folder it
// renames into, so the layer's rename waits for it: here, its lock on the folder makes the
// other run finish at once.
struct other_run {
    int folder_fd = -1;  // locked
    fs::path its_file, its_target;
} other;

void other_run_finishes() {
    if (other.folder_fd < 0) return;
    EXPECT_EQ(std::rename(other.its_file.c_str(), other.its_target.c_str()), 0);
    ::close(other.folder_fd);  // and with it the lock
    other.folder_fd = -1;
}

int flock_beside_the_other_run(int fd, int operation) {
    if ((operation & LOCK_EX) && !(operation & LOCK_NB) && ::flock(fd, LOCK_EX | LOCK_NB) != 0 &&
        errno == EWOULDBLOCK)
        other_run_finishes();
    return ::flock(fd, operation);
}

TEST(rename_without_replacing, without_links_the_target_folders_lock_keeps_another_runs_file) {
    for (const move_way& way : move_ways) {
        SCOPED_TRACE(way.label);
        const one_file_to_move m;
        const fs::path &s = m.s, &d = m.d;
        write_file(m.box.root / "other" / "a.wav", "the other run's");
        other.its_file = m.box.root / "other" / "a.wav";
        other.its_target = d / "a.wav";
        other.folder_fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(other.folder_fd, 0);
        ASSERT_EQ(::flock(other.folder_fd, LOCK_EX), 0);
        no_terminal(m.box);
        without_no_replace_rename(way.across);
        posix::fail_syscall(sys::linkat, 1, EPERM, true);
        posix::syscalls().flock = flock_beside_the_other_run;
        const shell_result r = m.move();
        posix::reset_syscall_faults();
        posix::reset_syscalls();
        other_run_finishes();  // where the layer never waited for it
        EXPECT_EQ(read_file(d / "a.wav"), "the other run's");
        EXPECT_EQ(read_file(s / "a.wav"), "ours");
        EXPECT_EQ(r.code, posix::win_error_cancelled);
        EXPECT_TRUE(r.aborted);
        EXPECT_EQ(listing(d), std::vector<std::string>{"a.wav"});
    }
}

// A Yes sent the file in the way to the trash and the new file then failed to arrive: the old
// one goes back through the same fallback, into the target folder under that folder's lock, so
// that a file another run put there meanwhile stays, and the old one stays in the trash.
bool copy_failed = false;
int other_run_starts_once_the_copy_failed(sys which, long nth) {
    if (which == sys::renameat && nth == 2) {  // the copy's rename into place; the first sent the old file away
        copy_failed = true;
        return EIO;
    }
    if (which != sys::linkat) return 0;
    if (copy_failed && other.folder_fd < 0 && !fs::exists(other.its_target)) {
        other.folder_fd = ::open(other.its_target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_EQ(::flock(other.folder_fd, LOCK_EX), 0);
        copy_failed = false;
    }
    return EPERM;
}

TEST(rename_without_replacing, a_file_back_from_the_trash_never_replaces_another_runs_file) {
    one_file_to_move m;
    fake_terminal tty;
    write_file(m.d / "a.wav", "the old one");
    write_file(m.box.root / "other" / "a.wav", "the other run's");
    other.its_file = m.box.root / "other" / "a.wav";
    other.its_target = m.d / "a.wav";
    other.folder_fd = -1;
    copy_failed = false;
    tty.answer({"y"});
    without_no_replace_rename(true);
    posix::set_syscall_gate(other_run_starts_once_the_copy_failed);
    posix::syscalls().flock = flock_beside_the_other_run;
    const shell_result r = m.move();
    posix::reset_syscall_faults();
    posix::reset_syscalls();
    other_run_finishes();
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(read_file(m.s / "a.wav"), "ours");
    EXPECT_EQ(read_file(m.d / "a.wav"), "the other run's");
    EXPECT_EQ(listing(m.d), std::vector<std::string>{"a.wav"});
    EXPECT_EQ(read_file(m.box.trash / "files" / "a.wav"), "the old one");
    EXPECT_EQ(info_files(m.box.trash).size(), 1u);
}

// Without links the fallback looks before it renames: a file that took the name after the
// first try is never replaced.
fs::path appearing_at;
int appear_where_links_fail(sys which, long) {
    if (which != sys::linkat) return 0;
    if (!fs::exists(appearing_at)) write_file(appearing_at, "appeared meanwhile");
    return EPERM;
}

TEST(rename_without_replacing, a_name_taken_before_the_fallback_without_links_is_never_replaced) {
    for (const move_way& way : move_ways) {
        SCOPED_TRACE(way.label);
        const one_file_to_move m;
        const fs::path &s = m.s, &d = m.d;
        no_terminal(m.box);
        without_no_replace_rename(way.across);
        appearing_at = d / "a.wav";
        posix::set_syscall_gate(appear_where_links_fail);
        const shell_result r = m.move();
        posix::reset_syscall_faults();
        EXPECT_EQ(read_file(d / "a.wav"), "appeared meanwhile");
        EXPECT_EQ(read_file(s / "a.wav"), "ours");
        EXPECT_EQ(r.code, posix::win_error_cancelled);
        EXPECT_EQ(listing(d), std::vector<std::string>{"a.wav"});
    }
}

// By a link, the old name goes once the new one stands. When the old name cannot go, the new
// one goes again: the file keeps its one name, where it was, and the move fails.
TEST(rename_without_replacing, an_old_name_that_cannot_go_leaves_the_file_where_it_was) {
    for (const int error : {EACCES, EROFS, EIO}) {
        SCOPED_TRACE(std::strerror(error));
        const one_file_to_move m;
        const fs::path &s = m.s, &d = m.d;
        without_no_replace_rename(false);
        posix::fail_syscall(sys::unlinkat, 1, error);
        const shell_result r = m.move();
        posix::reset_syscall_faults();
        EXPECT_NE(r.code, 0);
        EXPECT_EQ(listing(s), std::vector<std::string>{"a.wav"});
        EXPECT_EQ(read_file(s / "a.wav"), "ours");
        EXPECT_EQ(fs::hard_link_count(s / "a.wav"), 1u);
        EXPECT_TRUE(listing(d).empty());
    }
}

// A copy renamed into place by a link loses its temporary name only while that name still
// stands for it: once the copy is closed, another run may take the same name (it is made from
// the source's identity) for a copy of its own, which stays.
fs::path copies_folder;
bool linked = false, taken_over = false;
int another_run_takes_the_temporary_name(sys which, long) {
    if (which == sys::linkat) linked = true;
    if (which != sys::fstatat || !linked || taken_over) return 0;
    for (const fs::directory_entry& e : fs::directory_iterator(copies_folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".tivalde-partial-", 0) != 0) continue;
        taken_over = true;
        fs::remove(e.path());
        write_file(e.path(), "another run's copy");
    }
    return 0;
}

TEST(rename_without_replacing, a_temporary_name_another_run_took_meanwhile_stays_with_its_file) {
    const one_file_to_move m;
    const fs::path &s = m.s, &d = m.d;
    without_no_replace_rename(true);
    copies_folder = d;
    linked = taken_over = false;
    posix::set_syscall_gate(another_run_takes_the_temporary_name);
    const shell_result r = m.move();
    posix::reset_syscall_faults();
    ASSERT_TRUE(taken_over);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(listing(s).empty());
    EXPECT_EQ(read_file(d / "a.wav"), "ours");
    const std::vector<std::string> there = listing(d);
    ASSERT_EQ(there.size(), 2u);
    EXPECT_EQ(there[0].rfind(".tivalde-partial-", 0), 0u) << there[0];
    EXPECT_EQ(read_file(d / there[0]), "another run's copy");
    EXPECT_EQ(there[1], "a.wav");
}

}  // namespace
