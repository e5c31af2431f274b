// GetFileAttributesW reports the item itself (lstat); emptiness follows links, as Windows does.
#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "platform/posix/kernel/syscalls.h"
#include "platform/win32_api.h"
#include "tests/posix/sandbox.h"
#include "tests/support/test_files.h"

namespace {

// One row of the table. The suffix goes on the queried path only, so a trailing backslash can be
// tried on an item made without one.
struct attribute_case {
    const char* label;
    std::function<void(const fs::path&)> make;  // builds the item at the given path
    std::u16string suffix;                      // appended to the path as the core would pass it
    DWORD expected;
};

void file(const fs::path& p) { write_file(p, "x"); }
void folder(const fs::path& p) { fs::create_directories(p); }

TEST(attributes, table) {
    // The label is also the item's file name, which is what makes the rows starting with a dot
    // hidden. A link carries the reparse point bit, and the directory bit as well when its target
    // is a folder; a dangling link has no target to take that bit from.
    const attribute_case cases[] = {
        {"file", file, u"", FILE_ATTRIBUTE_ARCHIVE},
        {".hidden file", file, u"", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
        {"read-only file", [](const fs::path& p) { file(p); chmod(p.c_str(), 0444); }, u"",
         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
        {"folder", folder, u"", FILE_ATTRIBUTE_DIRECTORY},
        {"folder with trailing backslash", folder, u"\\", FILE_ATTRIBUTE_DIRECTORY},
        {".hidden folder", folder, u"", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
        {"file with trailing backslash", file, u"\\", INVALID_FILE_ATTRIBUTES},
        {"missing", [](const fs::path&) {}, u"", INVALID_FILE_ATTRIBUTES},
        {"link to file", [](const fs::path& p) { file(p.parent_path() / "t"); fs::create_symlink("t", p); }, u"",
         FILE_ATTRIBUTE_REPARSE_POINT},
        {"link to folder", [](const fs::path& p) { folder(p.parent_path() / "d"); fs::create_symlink("d", p); }, u"",
         FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
        {"dangling link", [](const fs::path& p) { fs::create_symlink("nowhere", p); }, u"",
         FILE_ATTRIBUTE_REPARSE_POINT},
        {"fifo", [](const fs::path& p) { mkfifo(p.c_str(), 0600); }, u"", FILE_ATTRIBUTE_NORMAL},
    };
    for (const attribute_case& c : cases) {
        // Each row gets its own sandbox, so the targets "t" and "d" that the link rows make beside
        // the item cannot meet another row's files.
        sandbox box;
        const fs::path item = box.root / "case" / c.label;
        // Only the parent is made here; the "missing" row's make does nothing, so its path stays
        // absent while the folder above it exists.
        fs::create_directories(item.parent_path());
        c.make(item);
        const std::u16string path = wide_path(item) + c.suffix;
        EXPECT_EQ(native_platform().GetFileAttributesW(path.c_str()), c.expected) << c.label;
    }
}

TEST(attributes, windows_form_paths_with_backslashes) {
    sandbox box;
    write_file(box.root / "Documents" / "Tivalde" / "Lark Beta" / "a.db", "x");
    const std::u16string path = wide_path(box.root / "Documents") + u"\\Tivalde\\Lark Beta\\a.db";
    EXPECT_EQ(native_platform().GetFileAttributesW(path.c_str()), FILE_ATTRIBUTE_ARCHIVE);
    // The same path with every slash turned into a backslash, so both spellings must lead to the
    // same file.
    const std::u16string all_backslashes = [&] {
        std::u16string p = path;
        for (char16_t& ch : p)
            if (ch == u'/') ch = u'\\';
        return p;
    }();
    EXPECT_EQ(native_platform().GetFileAttributesW(all_backslashes.c_str()), FILE_ATTRIBUTE_ARCHIVE);
}

TEST(attributes, unpaired_surrogate_fails_the_query) {
    sandbox box;
    fs::create_directories(box.root / "d");
    std::u16string path = wide_path(box.root / "d") + u"\\";
    // A high surrogate with no low one after it has no valid UTF-8 form. The folder "d" exists, so
    // the failure comes from the name and not from a missing parent.
    path.push_back(static_cast<char16_t>(0xD800));
    EXPECT_EQ(native_platform().GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(native_platform().GetFileAttributesW(u""), INVALID_FILE_ATTRIBUTES);
}

// After a failed query the thread's last error tells a missing item (2, 3) from a query that
// failed for another reason, which says nothing of whether the item is there.
TEST(attributes, last_error_tells_missing_from_failed) {
    sandbox box;
    write_file(box.root / "a file", "x");
    struct last_error_case {
        const char* label;
        std::u16string below;  // below the sandbox, Windows form
        int lstat_error;       // 0: the real lstat answers
        DWORD expected;
    };
    // A missing item and a missing folder above it give the same code, as lstat reports ENOENT for
    // both; a file standing where a folder is needed gives ENOTDIR and so a code of its own. In
    // the last row the item really is missing, yet 31 is expected: lstat failed for another
    // reason, so absence was not established.
    const last_error_case cases[] = {
        {"missing item", u"\\missing", 0, ERROR_FILE_NOT_FOUND},
        {"missing folder on the way", u"\\gone\\x", 0, ERROR_FILE_NOT_FOUND},
        {"a file on the way", u"\\a file\\x", 0, ERROR_PATH_NOT_FOUND},
        {"lstat fails with EIO", u"\\a file", EIO, 31},
        {"lstat fails with EACCES", u"\\a file", EACCES, 5},
        {"lstat fails with ENOMEM", u"\\missing", ENOMEM, 31},
    };
    for (const last_error_case& c : cases) {
        const std::u16string path = wide_path(box.root) + c.below;
        // The counts restart for each row, so the 1 passed to fail_syscall means this query's
        // first lstat and not one made by an earlier row.
        posix::reset_syscall_counts();
        if (c.lstat_error != 0) posix::fail_syscall(posix::sys::lstat, 1, c.lstat_error);
        EXPECT_EQ(native_platform().GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << c.label;
        EXPECT_EQ(native_platform().GetLastError(), c.expected) << c.label;
        // Clears the fault before the next row, and before the unpaired surrogate query after the
        // loop, which must fail by itself.
        posix::reset_syscall_faults();
    }
    std::u16string unpaired = wide_path(box.root) + u"\\";
    unpaired.push_back(static_cast<char16_t>(0xD800));
    EXPECT_EQ(native_platform().GetFileAttributesW(unpaired.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(native_platform().GetLastError(), 123u) << "an unreadable name is no missing item";
}

TEST(directory_empty, table) {
    sandbox box;
    const fs::path r = box.root;
    fs::create_directories(r / "empty");
    write_file(r / "hidden only" / ".x", "x");
    fs::create_directories(r / "empty subfolder only" / "sub");
    write_file(r / "a file", "x");
    fs::create_symlink("empty", r / "link to empty");
    fs::create_symlink("hidden only", r / "link to full");
    fs::create_symlink("nowhere", r / "dangling");
    // One entry of whatever sort makes a folder non-empty, even a hidden file or an empty
    // subfolder. What is not a folder, or is not there, gives 0 too, so 1 means that an empty
    // folder was found. The links answer for their targets, where GetFileAttributesW would
    // describe the links themselves.
    const std::pair<const char*, BOOL> cases[] = {
        {"empty", 1},          {"hidden only", 0}, {"empty subfolder only", 0}, {"a file", 0},
        {"missing", 0},        {"link to empty", 1}, {"link to full", 0},        {"dangling", 0},
    };
    for (const auto& [name, expected] : cases) {
        const std::u16string p = wide_path(r / name);
        EXPECT_EQ(native_platform().PathIsDirectoryEmptyW(p.c_str()), expected) << name;
    }
    const std::u16string with_backslash = wide_path(r / "empty") + u"\\";
    EXPECT_EQ(native_platform().PathIsDirectoryEmptyW(with_backslash.c_str()), 1);
}

// The folder is empty throughout, so a 0 can come only from the injected failure. A caller must
// not be told that a folder is empty when its content could not be read.
TEST(directory_empty, a_folder_it_cannot_read_is_not_empty) {
    sandbox box;
    fs::create_directories(box.root / "empty");
    const std::u16string p = wide_path(box.root / "empty");
    posix::reset_syscall_counts();
    // Here the listing fails; the second fault below fails the open before it, so both steps are
    // covered.
    posix::fail_syscall(posix::sys::getdents64, 1, EIO);
    EXPECT_EQ(native_platform().PathIsDirectoryEmptyW(p.c_str()), 0);
    posix::reset_syscall_faults();
    // The first query has already made calls of its own, so the counts restart to make the next
    // fault hit the first open of the second query.
    posix::reset_syscall_counts();
    posix::fail_syscall(posix::sys::open, 1, EACCES);
    EXPECT_EQ(native_platform().PathIsDirectoryEmptyW(p.c_str()), 0);
    posix::reset_syscall_faults();
    // With the faults gone the same folder gives 1, which shows that the two zeros did not come
    // from its content.
    EXPECT_EQ(native_platform().PathIsDirectoryEmptyW(p.c_str()), 1);
}

TEST(alphabetic, by_unicode_not_only_ascii) {
    // The letters go beyond ASCII to accented Latin, Greek and Chinese, while a digit,
    // punctuation, a space and half of a surrogate pair are not letters.
    const std::pair<char16_t, BOOL> cases[] = {
        {u'A', 1}, {u'z', 1}, {u'\u00E9', 1}, {u'\u0141', 1}, {u'\u03A9', 1}, {u'\u4E2D', 1},
        {u'1', 0}, {u':', 0}, {u' ', 0},      {u'\\', 0},     {static_cast<char16_t>(0xD800), 0},
    };
    // The cast prints a failing character as its hex code, such as e9 for the third case.
    for (const auto& [ch, expected] : cases)
        EXPECT_EQ(native_platform().IsCharAlphaW(ch), expected) << std::hex << static_cast<int>(ch);
}

}  // namespace
