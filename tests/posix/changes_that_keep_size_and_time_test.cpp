// A source, or a copy a move meets in its way, that changes in a way its size and modification
// time do not show: bytes written and the time put back, or the file replaced by another of the
// same size and time. Such a file is never taken for the one looked at before: no source goes
// while its new place holds other bytes than it does. The change comes at a chosen call of the
// layer, through the system-call table's gate.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/kernel/win32_errors.h"
#include "tests/posix/fake_terminal.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace {

using posix::sys;

struct timespec modification_time(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mtim;
}

void set_modification_time(const fs::path& p, struct timespec mtime) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// The same number of bytes written over the file's own, and its modification time put back.
void rewrite_keeping_time(const fs::path& p, const std::string& bytes) {
    ASSERT_EQ(fs::file_size(p), bytes.size()) << p;
    const struct timespec mtime = modification_time(p);
    std::FILE* f = std::fopen(p.c_str(), "r+b");
    ASSERT_NE(f, nullptr) << p;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    set_modification_time(p, mtime);
}

// Another file renamed over this one, with the same size and modification time.
void replace_keeping_size_and_time(const fs::path& p, const std::string& bytes) {
    ASSERT_EQ(fs::file_size(p), bytes.size()) << p;
    const struct timespec mtime = modification_time(p);
    const fs::path other = p.parent_path() / ".another file";
    write_file(other, bytes);
    set_modification_time(other, mtime);
    ASSERT_EQ(std::rename(other.c_str(), p.c_str()), 0) << p;
}

enum class change { rewrite, replace };

// The change the gate makes once, at the first call of its kind.
sys change_at = sys::syncfs;
change change_made = change::rewrite;
fs::path changed_file;
std::string changed_bytes;
bool changed = false;

void make_the_change() {
    changed = true;
    if (change_made == change::rewrite)
        rewrite_keeping_time(changed_file, changed_bytes);
    else
        replace_keeping_size_and_time(changed_file, changed_bytes);
}

int change_once(sys which, long) {
    if (which == change_at && !changed) make_the_change();
    return 0;
}

void change_file_at(sys which, change how, const fs::path& file, const std::string& bytes) {
    change_at = which;
    change_made = how;
    changed_file = file;
    changed_bytes = bytes;
    changed = false;
    posix::set_syscall_gate(change_once);
}

const char* change_name(change how) {
    return how == change::rewrite ? "rewritten, its time put back" : "replaced by a file of its size and time";
}

// Across file systems the copy waits for the batch's sync; a source that changed meanwhile
// stays, its copy goes, and the other files of the batch move.
TEST(changes_that_keep_size_and_time, a_source_changed_while_its_copy_waits_stays) {
    for (const change how : {change::rewrite, change::replace}) {
        SCOPED_TRACE(change_name(how));
        sandbox box;
        const fs::path s = box.root / "s", d = box.root / "d";
        write_file(s / "live.wav", "first take");
        write_file(s / "quiet.wav", "quiet");
        posix::fail_syscall(sys::renameat2, 1, EXDEV);
        change_file_at(sys::syncfs, how, s / "live.wav", "other take");
        const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
        posix::reset_syscall_faults();
        EXPECT_TRUE(changed);
        EXPECT_EQ(r.code, posix::win_error_gen_failure);
        EXPECT_EQ(listing(s), std::vector<std::string>{"live.wav"});
        EXPECT_EQ(read_file(s / "live.wav"), "other take");
        EXPECT_EQ(listing(d), std::vector<std::string>{"quiet.wav"});
        EXPECT_EQ(read_file(d / "quiet.wav"), "quiet");
    }
}

// A file with two names: once the first name went, the second is checked again before it goes.
// Replaced meanwhile by another file of the same size and time, it stays, and so does that file.
fs::path first_name, second_name;
bool first_went = false;
int replace_the_name_left(sys which, long) {
    if (which == sys::unlinkat) first_went = true;
    if (which == sys::fstatat && first_went && !changed) {
        changed_file = fs::exists(first_name) ? first_name : second_name;
        make_the_change();
    }
    return 0;
}

TEST(changes_that_keep_size_and_time, a_second_name_replaced_once_the_first_went_stays) {
    sandbox box;
    const fs::path s = box.root / "s", d = box.root / "d";
    first_name = s / "kick.wav";
    second_name = s / "kick copy.wav";
    write_file(first_name, "one kick, two names");
    fs::create_hard_link(first_name, second_name);
    posix::fail_syscall(sys::renameat2, 1, EXDEV);
    change_made = change::replace;
    changed_bytes = "two kicks, one name";
    changed = false;
    first_went = false;
    posix::set_syscall_gate(replace_the_name_left);
    const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
    posix::reset_syscall_faults();
    ASSERT_TRUE(changed);
    EXPECT_EQ(r.code, posix::win_error_gen_failure);
    const std::string left = changed_file.filename().string();
    const std::string went = left == "kick.wav" ? "kick copy.wav" : "kick.wav";
    EXPECT_EQ(listing(s), std::vector<std::string>{left});
    EXPECT_EQ(read_file(s / left), "two kicks, one name");
    EXPECT_EQ(listing(d), std::vector<std::string>{went});
    EXPECT_EQ(read_file(d / went), "one kick, two names");
}

// A copy that an interrupted move left in the way matches its source, and is made durable
// before the source goes. When the source changes in that moment, or another file takes the
// copy's name, the user is asked as for any other file, and No keeps both as they are.
TEST(changes_that_keep_size_and_time, a_copy_in_the_way_that_changes_after_the_comparison_is_asked_about) {
    struct copy_case {
        const char* label;
        bool the_source;  // else the copy in the way
        change how;
    };
    const copy_case cases[] = {
        {"the source rewritten, its time put back", true, change::rewrite},
        {"the source replaced by a file of its size and time", true, change::replace},
        {"the copy replaced by a file of its size and time", false, change::replace},
    };
    for (const copy_case& c : cases) {
        for (const bool across : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (across ? ", across file systems" : ""));
            sandbox box;
            const fs::path s = box.root / "s", d = box.root / "d";
            fake_terminal tty;
            write_file(s / "bank.wav", "the bank");
            write_file(d / "bank.wav", "the bank");
            set_modification_time(d / "bank.wav", modification_time(s / "bank.wav"));
            const fs::path changing = (c.the_source ? s : d) / "bank.wav";
            tty.answer({"n"});
            if (across) posix::fail_syscall(sys::renameat2, 1, EXDEV);
            change_file_at(sys::fsync, c.how, changing, "THE BANK");
            const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
            posix::reset_syscall_faults();
            EXPECT_TRUE(changed);
            EXPECT_EQ(r.code, posix::win_error_cancelled);
            EXPECT_TRUE(r.aborted);
            EXPECT_NE(tty.drawn().find("already holds a file named \"bank.wav\""), std::string::npos);
            EXPECT_EQ(read_file(s / "bank.wav"), c.the_source ? "THE BANK" : "the bank");
            EXPECT_EQ(read_file(d / "bank.wav"), c.the_source ? "the bank" : "THE BANK");
            EXPECT_EQ(listing(d), std::vector<std::string>{"bank.wav"});
            EXPECT_FALSE(fs::exists(box.trash / "files"));
        }
    }
}

}  // namespace
