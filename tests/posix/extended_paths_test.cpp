// Paths of 260 units or more reach the layer in the extended-length forms the core makes of
// them: "\\?\UNC\server\rest" stands for //server/rest and a "\\?\" before any other path is
// dropped. Each form must name the same item as the plain path, for every call that takes one.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32_api.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace {

std::u16string backslashed(std::u16string p) {
    for (char16_t& ch : p)
        if (ch == u'/') ch = u'\\';
    return p;
}

// The forms of an absolute path "/a/b": as given, "\\?\" in front of it (either separator),
// and the network form the core makes of "\\a\b".
struct form_case {
    const char* label;
    std::u16string (*form)(const std::u16string& plain);
};

const form_case forms[] = {
    {"plain", [](const std::u16string& p) { return p; }},
    {"\\\\?\\ before a slashed path", [](const std::u16string& p) { return u"\\\\?\\" + p; }},
    {"\\\\?\\ before a backslashed path", [](const std::u16string& p) { return u"\\\\?\\" + backslashed(p); }},
    {"\\\\?\\UNC\\ for a path that began with two separators",
     [](const std::u16string& p) { return u"\\\\?\\UNC\\" + backslashed(p.substr(1)); }},
};

// A folder deep enough that every path below it is a long path.
fs::path deep_folder(const fs::path& root) {
    fs::path p = root / "Documents";
    for (int i = 0; i < 6; ++i) p /= std::string(40, static_cast<char>('a' + i));
    return p;
}

TEST(extended_paths, every_form_names_the_same_item) {
    for (const form_case& c : forms) {
        SCOPED_TRACE(c.label);
        sandbox box;
        const fs::path deep = deep_folder(box.root);
        write_file(deep / "history-1.db", "db");
        write_file(deep / "Sound Banks" / "Kick.wav", "kick");
        fs::create_directories(deep / "Empty");
        const std::u16string folder = wide_path(deep);
        ASSERT_GE(folder.size(), 260u);
        auto at = [&](const std::u16string& rest) { return c.form(folder + rest); };

        EXPECT_EQ(native_platform().GetFileAttributesW(at(u"/history-1.db").c_str()), FILE_ATTRIBUTE_ARCHIVE);
        EXPECT_EQ(native_platform().GetFileAttributesW(at(u"/Sound Banks").c_str()), FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_EQ(native_platform().GetFileAttributesW(at(u"/missing").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(native_platform().PathIsDirectoryEmptyW(at(u"/Empty").c_str()));
        EXPECT_FALSE(native_platform().PathIsDirectoryEmptyW(at(u"/Sound Banks").c_str()));

        EXPECT_EQ(shell_delete(at(u"/history-1.db")).code, 0);
        EXPECT_EQ(read_file(box.trash / "files" / "history-1.db"), "db");
        const auto infos = info_files(box.trash);
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_NE(infos[0].second.find("\nPath=" + (deep / "history-1.db").string() + "\n"), std::string::npos)
            << infos[0].second;

        EXPECT_EQ(shell_move(at(u"/Sound Banks/Kick.wav"), at(u"/Kick.wav")).code, 0);
        EXPECT_EQ(read_file(deep / "Kick.wav"), "kick");
    }
}

// Only the exact prefixes are forms: with forward slashes they are an ordinary Unix path, which
// here names nothing.
TEST(extended_paths, look_alike_prefixes_are_ordinary_paths) {
    sandbox box;
    write_file(box.root / "f", "x");
    const std::u16string plain = wide_path(box.root / "f");
    for (const std::u16string& p : {u"//?/" + plain, u"//?/UNC" + plain}) {
        EXPECT_EQ(native_platform().GetFileAttributesW(p.c_str()), INVALID_FILE_ATTRIBUTES) << fs::path(p);
    }
}

}  // namespace
