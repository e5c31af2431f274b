#include <gtest/gtest.h>

#include "paths/existence.h"
#include "paths/path_forms.h"
#include "tests/support/recording_platform.h"

namespace {

// Keeps the order and any repeats, so comparing the whole list also catches an extra query. The
// prefix "attrs " is six characters long, hence substr(6): "attrs C:\D" gives "C:\D".
std::vector<std::string> attribute_queries() {
    std::vector<std::string> queries;
    for (const std::string& e : rec::events())
        if (e.rfind("attrs ", 0) == 0) queries.push_back(e.substr(6));
    return queries;
}

std::u16string repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }

struct query_case {
    std::u16string path;
    std::vector<std::string> queried;  // what reaches GetFileAttributesW, in order
};

TEST(DirectoryExists, WhatReachesTheAttributeQuery) {
    const query_case cases[] = {
        {u"", {}},                                    // no query at all
        {u"C:", {"C:\\"}},                            // a bare drive is its root
        {u"C:\\", {"C:\\"}},
        {u"C:/", {"C:\\"}},
        {u"C:\\Dir\\", {"C:\\Dir"}},                  // one trailing separator goes
        {u"C:\\Dir\\\\", {"C:\\Dir\\"}},              // only one
        {u"C:/Dir/Sub", {"C:\\Dir\\Sub"}},
        {u"/home/ana/Documents\\Tivalde/", {"\\home\\ana\\Documents\\Tivalde"}},
        {u"\\", {"\\"}},                              // the root of the current drive
        {u"/", {"\\"}},
        {u".\\", {"."}},
        {u"./", {"."}},
        {u".", {"."}},
        {u"..", {".."}},
        {u".a", {".a"}},                              // a dotted name stays that name
        {u"a\\", {"a"}},
    };
    for (const query_case& c : cases) {
        rec::scope recording;
        directory_exists(c.path);
        EXPECT_EQ(attribute_queries(), c.queried) << utf8(c.path);
    }
}

TEST(DirectoryExists, LongPathsAreQueriedInTheExtendedForm) {
    rec::scope recording;
    // 3 + 300 + 1 = 304 units. The trailing separator goes first, and the 303 that remain are
    // still above the limit, so the query carries the prefix but no final backslash.
    const std::u16string path = u"C:\\" + repeat(u'x', 300) + u"\\";
    directory_exists(path);
    EXPECT_EQ(attribute_queries(),
              std::vector<std::string>{"\\\\?\\C:\\" + std::string(300, 'x')});
}

TEST(DirectoryExists, FolderAndDeviceBitsCount) {
    struct answer_case {
        DWORD attributes;
        bool exists;
    };
    const answer_case cases[] = {
        {FILE_ATTRIBUTE_DIRECTORY, true},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, true},
        {FILE_ATTRIBUTE_DEVICE, true},
        {FILE_ATTRIBUTE_ARCHIVE, false},
        {FILE_ATTRIBUTE_NORMAL, false},
        {INVALID_FILE_ATTRIBUTES, false},
    };
    for (const answer_case& c : cases) {
        rec::scope recording;
        // Only the spelling "C:\D" is scripted. The other two spellings below can give the same
        // answer only if they are turned into this one before the query.
        rec::the_script().attributes[u"C:\\D"] = c.attributes;
        EXPECT_EQ(directory_exists(u"C:\\D"), c.exists) << std::hex << c.attributes;
        EXPECT_EQ(directory_exists(u"C:\\D\\"), c.exists) << "same answer with a separator";
        EXPECT_EQ(directory_exists(u"C:/D"), c.exists) << "same answer with a forward slash";
    }
}

TEST(FileExists, QueriesThePathUnchanged) {
    struct file_case {
        std::u16string path;
        DWORD attributes;  // the answer for "C:\f"
        bool exists;
    };
    const file_case cases[] = {
        {u"C:\\f", FILE_ATTRIBUTE_ARCHIVE, true},
        {u"C:\\f", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, true},
        {u"C:\\f", FILE_ATTRIBUTE_DEVICE, true},
        {u"C:\\f", FILE_ATTRIBUTE_DIRECTORY, false},
        {u"C:\\f", INVALID_FILE_ATTRIBUTES, false},
        {u"C:\\f\\", FILE_ATTRIBUTE_ARCHIVE, false},  // not normalised: "C:\f\" is another path
        {u"C:/f", FILE_ATTRIBUTE_ARCHIVE, false},
        {u"", FILE_ATTRIBUTE_ARCHIVE, false},
    };
    for (const file_case& c : cases) {
        rec::scope recording;
        // The answer belongs to "C:\f" alone. A row with another spelling misses it and gets the
        // answer for an unscripted path, which is why an archive attribute can go with false.
        rec::the_script().attributes[u"C:\\f"] = c.attributes;
        EXPECT_EQ(file_exists(c.path), c.exists) << utf8(c.path);
        // One query is expected even for the empty path, where directory_exists makes none.
        EXPECT_EQ(attribute_queries(), std::vector<std::string>{utf8(c.path)});
    }
}

// Only "file not found" and "path not found" mean nothing is there; any other failed query
// leaves the item possibly there.
TEST(QueryItem, AFailedQueryIsNoMissingItem) {
    struct state_case {
        DWORD attributes;  // the answer for "C:\f"
        DWORD error;       // the last error after a failed query; 0: none scripted
        item_state state;
    };
    const state_case cases[] = {
        {FILE_ATTRIBUTE_ARCHIVE, 0, item_state::file},
        {FILE_ATTRIBUTE_DEVICE, 0, item_state::file},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, 0, item_state::folder},
        {INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND, item_state::missing},
        {INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, item_state::missing},
        {INVALID_FILE_ATTRIBUTES, 5, item_state::unknown},     // access denied
        {INVALID_FILE_ATTRIBUTES, 21, item_state::unknown},    // device not ready
        {INVALID_FILE_ATTRIBUTES, 1392, item_state::unknown},  // corrupt file system
    };
    for (const state_case& c : cases) {
        rec::scope recording;
        // A row fills either the error table or the attribute table, so a failing row relies on
        // the scripted error alone.
        if (c.error != 0) rec::the_script().attribute_errors[u"C:\\f"] = c.error;
        else rec::the_script().attributes[u"C:\\f"] = c.attributes;
        EXPECT_EQ(query_item(u"C:\\f"), c.state) << c.attributes << " " << c.error;
        EXPECT_EQ(attribute_queries(), std::vector<std::string>{"C:\\f"});
    }
    rec::scope recording;
    // Only the first call faults. The second query of the same path goes through and finds nothing
    // scripted, which reads as missing; the pair shows that a fault is not mistaken for absence.
    rec::the_script().fail_calls = {1};
    EXPECT_EQ(query_item(u"C:\\f"), item_state::unknown) << "a faulted query";
    EXPECT_EQ(query_item(u"C:\\f"), item_state::missing) << "an unscripted path";
}

TEST(ToLongPath, ConvertsDriveAndSharePathsFrom260Units) {
    rec::scope recording;
    // The drive prefix takes 3 units, so 3 + 256 = 259 is the longest path here that stays as it
    // is, and one more letter reaches the limit.
    const std::u16string drive259 = u"C:\\" + repeat(u'a', 256);
    const std::u16string drive260 = drive259 + u"b";
    const std::u16string drive264 = drive260 + u"cdef";
    // 15 units of server and share plus 250 make 265. In the result the two leading backslashes
    // are replaced by the UNC prefix, not kept behind it.
    const std::u16string share = u"\\\\server\\share\\" + repeat(u's', 250);
    const std::u16string extended = u"\\\\?\\C:\\" + repeat(u'e', 260);
    const std::u16string extended_unc = u"\\\\?\\UNC\\srv\\" + repeat(u'u', 260);
    const std::u16string relative = repeat(u'r', 300);
    const std::u16string rooted = u"\\" + repeat(u'r', 300);
    const std::u16string digit_drive = u"1:\\" + repeat(u'd', 300);
    // The boundary checks below mean nothing if this length is off, so the test stops here in that
    // case.
    ASSERT_EQ(drive260.size(), 260u);

    EXPECT_EQ(to_long_path(drive259), drive259);
    EXPECT_EQ(to_long_path(drive260), u"\\\\?\\" + drive260);
    EXPECT_EQ(to_long_path(drive260).size(), 264u);
    EXPECT_EQ(to_long_path(drive264), u"\\\\?\\" + drive264);
    EXPECT_EQ(to_long_path(share), u"\\\\?\\UNC\\server\\share\\" + repeat(u's', 250));
    EXPECT_EQ(to_long_path(extended), extended);
    EXPECT_EQ(to_long_path(extended_unc), extended_unc);
    // Windows does not resolve an extended path against the current directory or drive, so a
    // relative or rooted path given the prefix would name something else. Both come back unchanged
    // at any length tried here.
    EXPECT_EQ(to_long_path(relative), relative);
    EXPECT_EQ(to_long_path(rooted), rooted);
    EXPECT_EQ(to_long_path(digit_drive), digit_drive);  // a digit is no drive letter
    EXPECT_EQ(to_long_path(u"C:\\short"), u"C:\\short");
}

TEST(StripExtension, RemovesTheLastExtensionOfTheFinalComponentOnly) {
    struct strip_case {
        std::u16string path;
        std::u16string stripped;
    };
    const strip_case cases[] = {
        {u"C:\\D\\history-1.db", u"C:\\D\\history-1"},
        {u"C:\\D\\Preferences.json", u"C:\\D\\Preferences"},
        {u"C:\\D\\b.tar.gz", u"C:\\D\\b.tar"},
        {u"C:\\dir.d\\file", u"C:\\dir.d\\file"},   // a dot further left is never used
        {u"C:/dir.d/file", u"C:/dir.d/file"},
        {u"C:\\D\\.hidden", u"C:\\D\\"},            // a leading-dot name goes whole
        {u"C:x.txt", u"C:x"},
        {u"C:.txt", u"C:"},
        {u"C:", u"C:"},
        {u"name.", u"name"},
        {u"", u""},
    };
    // The search for the dot stops at a separator of either kind and at the drive colon: "C:.txt"
    // loses four units and keeps "C:", while "C:\dir.d\file" has no dot in its last part and stays
    // whole.
    for (const strip_case& c : cases) EXPECT_EQ(strip_extension(c.path), c.stripped) << utf8(c.path);
}

TEST(ParentFolder, EverythingBeforeTheLastSeparatorOfEitherKind) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\D\\Settings\\0.9.4\\settings-1.json", u"C:\\D\\Settings\\0.9.4"},
        {u"/home/ana/Documents\\Tivalde\\user-1.db", u"/home/ana/Documents\\Tivalde"},
        {u"/home/ana/Documents\\user-1.db", u"/home/ana/Documents"},
        {u"/home/ana/user-1.db", u"/home/ana"},
        {u"C:\\D\\", u"C:\\D"},
        {u"user-1.db", u""},  // no folder named: nothing to make
        {u"", u""},
    };
    for (const auto& [path, parent] : cases) EXPECT_EQ(parent_folder(path), parent) << utf8(path);
}

TEST(NormalizeSeparators, EveryForwardSlashBecomesABackslash) {
    // The string is changed in place and keeps its length: the doubled slash becomes two
    // backslashes, not one.
    std::u16string path = u"C:/a\\b//c";
    normalize_separators(path);
    EXPECT_EQ(path, u"C:\\a\\b\\\\c");
}

}  // namespace
