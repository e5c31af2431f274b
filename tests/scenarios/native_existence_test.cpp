// This build's real platform layer tells a missing item from a query that failed: the database
// unit and the kept databases' companions rely on "not found" meaning nothing is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "paths/existence.h"
#include "platform/win32_api.h"
#include "tests/support/temp_folder.h"
#include "tests/support/recording_platform.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* scratch_prefix = "tivalde-existence-";

TEST(native_existence, a_missing_item_reads_as_not_found) {
    const fs::path scratch = make_temp_folder(fs::temp_directory_path(), scratch_prefix);
    ASSERT_FALSE(scratch.empty());
    fs::create_directory(scratch / "folder");
    std::ofstream(scratch / "a file") << "x";

    const std::u16string missing = (scratch / "missing").u16string();
    EXPECT_EQ(native_platform().GetFileAttributesW(wide(missing)), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(native_platform().GetLastError(), ERROR_FILE_NOT_FOUND);

    const std::pair<const char*, item_state> cases[] = {
        {"missing", item_state::missing},
        {"gone/missing", item_state::missing},  // a missing folder on the way
        {"a file", item_state::file},
        {"folder", item_state::folder},
    };
    for (const auto& [below, state] : cases) {
        const std::u16string path = (scratch / fs::path(below).make_preferred()).u16string();
        {
            rec::scope recording(&native_platform());
            EXPECT_EQ(query_item(path), state) << below << " through the recording table";
        }
        EXPECT_EQ(query_item(path), state) << below;
    }
    EXPECT_TRUE(remove_temp_folder(scratch, fs::temp_directory_path(), scratch_prefix));
}

}  // namespace
