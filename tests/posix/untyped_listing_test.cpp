// Folders whose listing says nothing of an entry's type (DT_UNKNOWN), as some file systems
// answer: the move takes the same entries, as what they are, and a later run clears the same
// unfinished copies, as where the listing names each type. The system-call table rewrites the
// kernel's answer to getdents64.
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/kernel/syscalls.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace {

using posix::sys;

// The kernel's listing with every entry's type taken out.
ssize_t listing_without_types(int fd, void* buf, size_t count) {
    const ssize_t n = ::getdents64(fd, buf, count);
    char* const records = static_cast<char*>(buf);
    for (ssize_t at = 0; at < n;) {
        unsigned short length = 0;
        std::memcpy(&length, records + at + offsetof(struct dirent64, d_reclen), sizeof length);
        records[at + static_cast<ssize_t>(offsetof(struct dirent64, d_type))] = DT_UNKNOWN;
        at += length;
    }
    return n;
}

struct listing_kind {
    const char* label;
    bool typed;
};
constexpr listing_kind listing_kinds[] = {{"types listed", true}, {"no types listed", false}};

void list_entries(const listing_kind& kind) {
    if (!kind.typed) posix::syscalls().getdents64 = listing_without_types;
}

// Under FOF_FILESONLY, as the core moves a folder's contents: files and links to files go,
// dangling links too; folders and links to folders stay, whatever the listing says.
TEST(untyped_listing, files_only_takes_files_and_links_to_files) {
    for (const listing_kind& kind : listing_kinds) {
        SCOPED_TRACE(kind.label);
        sandbox box;
        const fs::path s = box.root / "s", d = box.root / "d", elsewhere = box.root / "elsewhere";
        write_file(s / "a.wav", "a");
        write_file(s / ".hidden", "h");
        write_file(s / "sub" / "deep.wav", "d");
        write_file(elsewhere / "t.wav", "t");
        fs::create_directories(elsewhere / "folder");
        fs::create_symlink(elsewhere / "t.wav", s / "link to file");
        fs::create_symlink(elsewhere / "folder", s / "link to folder");
        fs::create_symlink("nowhere", s / "dangling");
        list_entries(kind);
        const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d));
        EXPECT_EQ(r.code, 0);
        EXPECT_FALSE(r.aborted);
        EXPECT_EQ(listing(d), (std::vector<std::string>{".hidden", "a.wav", "dangling -> nowhere",
                                                        "link to file -> " + (elsewhere / "t.wav").string()}));
        EXPECT_EQ(listing(s), (std::vector<std::string>{"link to folder -> " + (elsewhere / "folder").string(),
                                                        "sub/", "sub/deep.wav"}));
        EXPECT_EQ(read_file(elsewhere / "t.wav"), "t");
    }
}

// Without FOF_FILESONLY every entry goes as what it is: a folder whole, a link as a link; across
// file systems too, where files and links are copied.
TEST(untyped_listing, every_entry_moves_as_what_it_is) {
    for (const listing_kind& kind : listing_kinds) {
        for (const bool across : {false, true}) {
            SCOPED_TRACE(std::string(kind.label) + (across ? ", across file systems" : ""));
            sandbox box;
            const fs::path s = box.root / "s", d = box.root / "d";
            write_file(s / "a.wav", "a");
            fs::create_symlink("a.wav", s / "link");
            if (!across) write_file(s / "kit" / "k.wav", "k");
            list_entries(kind);
            if (across) posix::fail_syscall(sys::renameat2, 1, EXDEV, true);
            const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d), FOF_NOCONFIRMMKDIR);
            posix::reset_syscall_faults();
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(listing(d), across ? (std::vector<std::string>{"a.wav", "link -> a.wav"})
                                         : (std::vector<std::string>{"a.wav", "kit/", "kit/k.wav", "link -> a.wav"}));
            EXPECT_EQ(read_file(d / "a.wav"), "a");
            EXPECT_TRUE(listing(s).empty());
        }
    }
}

// What a killed run left in a target folder without unnamed files: an empty copy and one that
// bears the mark of an unfinished copy go; a whole copy without the mark, names of another form,
// and a folder or a link of that form stay.
TEST(untyped_listing, a_later_run_clears_the_same_unfinished_copies) {
    for (const listing_kind& kind : listing_kinds) {
        SCOPED_TRACE(kind.label);
        sandbox box;
        const fs::path s = box.root / "s", d = box.root / "d";
        write_file(s / "new.wav", "n");
        const struct timespec marked[2] = {{946684800, 0}, {0, UTIME_OMIT}};
        write_file(d / ".tivalde-partial-fe01-77", "half of a take");
        ASSERT_EQ(::utimensat(AT_FDCWD, (d / ".tivalde-partial-fe01-77").c_str(), marked, 0), 0);
        write_file(d / ".tivalde-partial-fe01-78-1", "");
        write_file(d / ".tivalde-partial-fe01-79", "a whole copy, not marked: it may be someone's");
        write_file(d / ".tivalde-partial-notes", "");
        write_file(d / ".tivalde-partial-fe01-7g", "");
        write_file(d / ".tivalde-partial-fe01-78-1a", "");
        write_file(d / ".tivalde-partial-fe01-7b" / "inside.wav", "");
        fs::create_symlink("new.wav", d / ".tivalde-partial-fe01-7c");
        list_entries(kind);
        posix::fail_syscall(sys::renameat2, 1, EXDEV);
        posix::fail_syscall(sys::open_tmpfile, 1, EOPNOTSUPP, true);
        EXPECT_EQ(shell_move(wide_path(s) + u"\\*.*", wide_path(d)).code, 0);
        posix::reset_syscall_faults();
        EXPECT_EQ(listing(d), (std::vector<std::string>{".tivalde-partial-fe01-78-1a", ".tivalde-partial-fe01-79",
                                                        ".tivalde-partial-fe01-7b/",
                                                        ".tivalde-partial-fe01-7b/inside.wav",
                                                        ".tivalde-partial-fe01-7c -> new.wav",
                                                        ".tivalde-partial-fe01-7g", ".tivalde-partial-notes",
                                                        "new.wav"}));
        EXPECT_EQ(read_file(d / "new.wav"), "n");
    }
}

}  // namespace
