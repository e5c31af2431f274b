// This build's real platform layer makes a contents move's target folder as the contents move
// needs it: with its missing parents, and never over or beside something already there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/win32_api.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* scratch_prefix = "tivalde-folder-";

constexpr int error_file_exists = 80;       // ERROR_FILE_EXISTS
constexpr int error_already_exists = 183;   // ERROR_ALREADY_EXISTS

int make_folder(const fs::path& path) {
    const std::u16string text = path.u16string();
    return native_platform().SHCreateDirectoryExW(nullptr, wide(text), nullptr);
}

std::string content_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(native_folder, made_with_its_parents_and_never_over_an_item_already_there) {
    const fs::path scratch = make_temp_folder(fs::temp_directory_path(), scratch_prefix);
    ASSERT_FALSE(scratch.empty());
    std::ofstream(scratch / "Sound Banks") << "a bank named like the folder";

    const fs::path deep = scratch / "Tivalde" / "New" / "Sound Banks";
    EXPECT_EQ(make_folder(deep), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(fs::is_empty(deep));

    // A ".." on the way, as a home folder given with one leads to: the folder it names is made.
    fs::create_directory(scratch / "detour");
    EXPECT_EQ(make_folder(scratch / "detour" / ".." / "Via Parent"), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_directory(scratch / "Via Parent"));

    // Something there already: the answer says so, and what is there stays as it was.
    const int again = make_folder(deep);
    EXPECT_TRUE(again == error_already_exists || again == error_file_exists) << again;
    const int over_file = make_folder(scratch / "Sound Banks");
    EXPECT_TRUE(over_file == error_already_exists || over_file == error_file_exists) << over_file;
    EXPECT_EQ(content_of(scratch / "Sound Banks"), "a bank named like the folder");

    // A file where a parent folder would go: nothing is made.
    EXPECT_NE(make_folder(scratch / "Sound Banks" / "inner"), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_regular_file(scratch / "Sound Banks"));

    EXPECT_TRUE(remove_temp_folder(scratch, fs::temp_directory_path(), scratch_prefix));
}

}  // namespace
