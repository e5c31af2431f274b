// The shared test tools where a fault would hide others: a removal that strays outside the
// test's own folder, and a trash path read otherwise than it was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/percent_decoding.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {

constexpr char prefix[] = "tivalde-tools-";

TEST(TempFolder, RemovesOnlyAFolderItMadeRightBelowItsParent) {
    const fs::path parent = make_temp_folder(fs::temp_directory_path(), prefix);
    ASSERT_FALSE(parent.empty());
    const fs::path made = make_temp_folder(parent, prefix);
    ASSERT_FALSE(made.empty());
    write_file(made / "inner" / prefix / "file", "x");
    struct refusal {
        const char* label;
        fs::path folder;
        fs::path parent;
    };
    const refusal refusals[] = {
        {"below another parent", made, parent.parent_path()},
        {"one level further down", made / "inner", parent},
        {"a name of the prefix without its six characters", made / "inner" / prefix, made / "inner"},
        {"another prefix", made, parent / "x"},
        {"a longer name under the prefix", parent / (std::string(prefix) + "disk-abcdef"), parent},
        {"no parent", made, fs::path()},
    };
    fs::create_directories(parent / (std::string(prefix) + "disk-abcdef"));
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.label);
        EXPECT_FALSE(remove_temp_folder(r.folder, r.parent, prefix));
        EXPECT_TRUE(fs::exists(r.folder));
    }
    // A folder the test made read-only goes too.
    fs::permissions(made / "inner", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    EXPECT_TRUE(remove_temp_folder(made, parent, prefix));
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(remove_temp_folder(parent, fs::temp_directory_path(), prefix));
    EXPECT_FALSE(fs::exists(parent));
}

TEST(PercentDecoding, EscapesBecomeBytesAndABrokenOneIsAFailure) {
    struct decoding_case {
        std::string text;
        std::optional<std::string> bytes;
    };
    const decoding_case cases[] = {
        {"/home/ana/Documents/Tivalde/Lark%20Beta", "/home/ana/Documents/Tivalde/Lark Beta"},
        {"%E2%82%ac", "\xE2\x82\xAC"},  // either case of hex digit
        {"%25", "%"},
        {"", ""},
        {"a%4", std::nullopt},   // cut short
        {"a%", std::nullopt},
        {"%4G", std::nullopt},   // not hex
        {"%+1", std::nullopt},
    };
    for (const decoding_case& c : cases) EXPECT_EQ(percent_decoded(c.text), c.bytes) << c.text;
}

}  // namespace
