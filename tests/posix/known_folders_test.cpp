// Known folders come from the environment at each call, never from the password database.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <optional>

#include "platform/win32_api.h"
#include "tests/posix/sandbox.h"
#include "tests/support/test_files.h"

namespace {

// One lookup: the three variables are set or unset from the row, the settings file is written if
// given, and then the folder is asked for. A row with user_dirs needs "{root}/cfg" as its
// config_home, because the test writes the file there whatever the row says.
struct folder_case {
    const char* label;
    const char* home;         // null: unset
    const char* data_home;    // XDG_DATA_HOME, null: unset
    const char* config_home;  // XDG_CONFIG_HOME, null: unset ("{root}" is the sandbox)
    const char* user_dirs;    // content of user-dirs.dirs below the config folder, null: none
    const KNOWNFOLDERID* id;
    const char* expected;  // null: E_FAIL
};

// Test listings name a case by its label rather than its bytes.
[[maybe_unused]] void PrintTo(const folder_case& c, std::ostream* os) { *os << c.label; }

// A relative XDG value falls back to the default, while one with a backslash fails outright:
// "data" gives /home/ana/.local/share, "/data\ana" gives E_FAIL. In the row where the last line
// wins, the comment and the desktop key are passed over, "$HOME/Old" is overridden by the indented
// line after it, and its \" become plain quotes, giving /home/ana/My "Docs". A new row needs a
// label of its own, as the test's name is made from it.
const folder_case cases[] = {
    {"documents default", "/home/ana", nullptr, "{root}/cfg", nullptr, &FOLDERID_Documents, "/home/ana/Documents"},
    {"documents from user-dirs", "/home/ana", nullptr, "{root}/cfg", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", &FOLDERID_Documents, "/home/ana/Dokumente"},
    {"user-dirs absolute", "/home/ana", nullptr, "{root}/cfg", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", &FOLDERID_Documents, "/srv/docs"},
    {"user-dirs relative ignored", "/home/ana", nullptr, "{root}/cfg", "XDG_DOCUMENTS_DIR=\"docs\"\n", &FOLDERID_Documents, "/home/ana/Documents"},
    {"user-dirs comments, other keys, last line wins", "/home/ana", nullptr, "{root}/cfg",
     "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Old\"\n  XDG_DOCUMENTS_DIR = \"$HOME/My \\\"Docs\\\"\"\n",
     &FOLDERID_Documents, "/home/ana/My \"Docs\""},
    {"user-dirs $HOME itself", "/home/ana", nullptr, "{root}/cfg", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", &FOLDERID_Documents, "/home/ana"},
    {"user-dirs needs HOME", nullptr, nullptr, "{root}/cfg", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", &FOLDERID_Documents, nullptr},
    {"user-dirs absolute without HOME", nullptr, nullptr, "{root}/cfg", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", &FOLDERID_Documents, "/srv/docs"},
    {"documents without HOME", nullptr, nullptr, nullptr, nullptr, &FOLDERID_Documents, nullptr},
    {"documents relative HOME", "home/ana", nullptr, nullptr, nullptr, &FOLDERID_Documents, nullptr},
    {"documents empty HOME", "", nullptr, nullptr, nullptr, &FOLDERID_Documents, nullptr},
    {"trailing slash of HOME", "/home/ana/", nullptr, nullptr, nullptr, &FOLDERID_Documents, "/home/ana/Documents"},
    {"local app data default", "/home/ana", nullptr, nullptr, nullptr, &FOLDERID_LocalAppData, "/home/ana/.local/share"},
    {"local app data from XDG", "/home/ana", "/data/ana/", nullptr, nullptr, &FOLDERID_LocalAppData, "/data/ana"},
    {"local app data relative XDG ignored", "/home/ana", "data", nullptr, nullptr, &FOLDERID_LocalAppData, "/home/ana/.local/share"},
    {"local app data without HOME but XDG", nullptr, "/data/ana", nullptr, nullptr, &FOLDERID_LocalAppData, "/data/ana"},
    {"local app data without HOME", nullptr, nullptr, nullptr, nullptr, &FOLDERID_LocalAppData, nullptr},
    {"roaming default", "/home/ana", nullptr, nullptr, nullptr, &FOLDERID_RoamingAppData, "/home/ana/.config"},
    {"roaming from XDG", "/home/ana", nullptr, "/cfg/ana", nullptr, &FOLDERID_RoamingAppData, "/cfg/ana"},
    {"roaming relative HOME", "ana", nullptr, nullptr, nullptr, &FOLDERID_RoamingAppData, nullptr},
    {"program files", nullptr, nullptr, nullptr, nullptr, &FOLDERID_ProgramFilesX86, "/opt"},
    {"non-ASCII home", "/home/J\xC3\xA9r\xC3\xB4me \xC5\x81", nullptr, nullptr, nullptr, &FOLDERID_Documents, "/home/J\xC3\xA9r\xC3\xB4me \xC5\x81/Documents"},
    // A backslash in a Unix folder name would be read as a separator, so the program would act
    // in another folder: such a folder is not given.
    {"user-dirs folder with a backslash", "/home/ana", nullptr, "{root}/cfg", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\\\\Work\"\n", &FOLDERID_Documents, nullptr},
    {"HOME with a backslash", "/home/a\\na", nullptr, nullptr, nullptr, &FOLDERID_Documents, nullptr},
    {"HOME with a backslash, roaming", "/home/a\\na", nullptr, nullptr, nullptr, &FOLDERID_RoamingAppData, nullptr},
    {"XDG_DATA_HOME with a backslash", "/home/ana", "/data\\ana", nullptr, nullptr, &FOLDERID_LocalAppData, nullptr},
    // Repeated slashes fold, so that no folder starts like a network share.
    {"HOME with a leading double slash", "//home/ana", nullptr, nullptr, nullptr, &FOLDERID_Documents, "/home/ana/Documents"},
    {"HOME with inner and trailing slashes", "/home//ana//", nullptr, nullptr, nullptr, &FOLDERID_LocalAppData, "/home/ana/.local/share"},
    {"HOME only slashes", "//", nullptr, nullptr, nullptr, &FOLDERID_Documents, "/Documents"},
    {"XDG_DATA_HOME with a double slash", "/home/ana", "//data//ana", nullptr, nullptr, &FOLDERID_LocalAppData, "/data/ana"},
    {"user-dirs with a double slash", "//home/ana", nullptr, "{root}/cfg", "XDG_DOCUMENTS_DIR=\"$HOME//Docs\"\n", &FOLDERID_Documents, "/home/ana/Docs"},
    {"user-dirs absolute with a double slash", "/home/ana", nullptr, "{root}/cfg", "XDG_DOCUMENTS_DIR=\"//srv//docs/\"\n", &FOLDERID_Documents, "/srv/docs"},
    {"home not UTF-8", "/home/lat\xE9", nullptr, nullptr, nullptr, &FOLDERID_Documents, nullptr},
};

class known_folders : public ::testing::TestWithParam<folder_case> {};

// Replaces the first "{root}" alone, 6 being its length: with a root of /tmp/x, "{root}/cfg"
// becomes /tmp/x/cfg. Text without the mark comes back unchanged. The value must not be null.
std::string expand(const char* v, const fs::path& root) {
    std::string s = v;
    const std::size_t at = s.find("{root}");
    if (at != std::string::npos) s.replace(at, 6, root.string());
    return s;
}

// Null and "" differ here: null removes the variable, "" leaves it set but empty, which the
// "documents empty HOME" row needs.
void set_or_unset(const char* name, const char* value, const fs::path& root) {
    if (value) {
        setenv(name, expand(value, root).c_str(), 1);
    } else {
        unsetenv(name);
    }
}

TEST_P(known_folders, resolve_from_the_environment) {
    const folder_case& c = GetParam();
    // Comes first because its root fills in "{root}" below.
    sandbox box;
    if (c.user_dirs) write_file(expand("{root}/cfg/user-dirs.dirs", box.root), c.user_dirs);
    set_or_unset("HOME", c.home, box.root);
    set_or_unset("XDG_DATA_HOME", c.data_home, box.root);
    set_or_unset("XDG_CONFIG_HOME", c.config_home, box.root);

    PWSTR path = nullptr;
    const HRESULT hr = native_platform().SHGetKnownFolderPath(*c.id, 0x5000, nullptr, &path);
    if (c.expected) {
        // These two stop the test on failure, so the string below is never built from a null
        // pointer.
        ASSERT_EQ(hr, S_OK);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(std::u16string(path), fs::path(c.expected).u16string());
    } else {
        EXPECT_EQ(hr, E_FAIL);
        // The pointer began as null, so this shows that a failed lookup hands out no string.
        EXPECT_EQ(path, nullptr);
    }
    // The caller owns the string after S_OK. After E_FAIL this passes null, which the Win32
    // contract of CoTaskMemFree allows.
    native_platform().CoTaskMemFree(path);
}

// GoogleTest takes only letters, digits and underscores in these names and refuses duplicates, so
// two labels must not differ in punctuation alone. "user-dirs $HOME itself" becomes
// user_dirs__HOME_itself.
INSTANTIATE_TEST_SUITE_P(table, known_folders, ::testing::ValuesIn(cases),
                         [](const auto& param_info) {
                             std::string n = param_info.param.label;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(known_folders_lookup, never_verifies_the_folder_exists) {
    sandbox box;
    setenv("HOME", (box.root / "no such home").c_str(), 1);
    // Without it the settings file is looked for below the missing home too, so the answer must be
    // the default, built from HOME's text alone.
    unsetenv("XDG_CONFIG_HOME");
    PWSTR path = nullptr;
    ASSERT_EQ(native_platform().SHGetKnownFolderPath(FOLDERID_Documents, 0x5000, nullptr, &path), S_OK);
    EXPECT_EQ(std::u16string(path), (box.root / "no such home" / "Documents").u16string());
    native_platform().CoTaskMemFree(path);
}

// Gives a failure back as text that no absolute path can equal, so a caller can compare once, even
// in a child process that reports only by its exit status.
std::u16string documents_folder() {
    PWSTR path = nullptr;
    std::u16string out = u"(E_FAIL)";
    // Copied before the string is freed on the next line.
    if (native_platform().SHGetKnownFolderPath(FOLDERID_Documents, 0x5000, nullptr, &path) == S_OK) out = path;
    native_platform().CoTaskMemFree(path);
    return out;
}

// Only a regular file is a settings file. Whatever else stands at its name counts as absent and
// never stalls the lookup, even when it has a line to give. Each lookup runs in a child that an
// alarm ends, so a stall fails the case instead of hanging the suite.
TEST(known_folders_lookup, user_dirs_that_is_not_a_regular_file_counts_as_absent) {
    // Names Elsewhere, not Documents, so a lookup that wrongly read it would give a different
    // folder from the default.
    const std::string line = "XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n";
    // make puts the odd item at the settings file's name. If the item needs an open descriptor to
    // keep its data, make stores it in keep_open and the loop closes it; otherwise keep_open stays
    // -1.
    struct odd_case {
        const char* label;
        void (*make)(const fs::path& at, const std::string& line, int& keep_open);
    };
    const odd_case odd_cases[] = {
        {"a FIFO without a writer", [](const fs::path& at, const std::string&, int&) { mkfifo(at.c_str(), 0600); }},
        {"a FIFO with a writer that has a line to give",
         [](const fs::path& at, const std::string& l, int& keep_open) {
             mkfifo(at.c_str(), 0600);
             // On Linux, opening a FIFO for both reading and writing returns at once, where a
             // write-only open would wait for a reader. It also keeps a writer present, so a
             // reader gets the line and then no end of file.
             keep_open = open(at.c_str(), O_RDWR);
             if (write(keep_open, l.data(), l.size()) != static_cast<ssize_t>(l.size())) ADD_FAILURE();
         }},
        {"a link to a terminal with a line typed",
         [](const fs::path& at, const std::string& l, int& keep_open) {
             // O_NOCTTY keeps this from becoming the test's controlling terminal. What is written
             // to this master side reaches the other side as typed input.
             keep_open = posix_openpt(O_RDWR | O_NOCTTY);
             grantpt(keep_open);
             // The other side cannot be opened until it is unlocked, so this precedes the link to
             // it.
             unlockpt(keep_open);
             fs::create_symlink(ptsname(keep_open), at);
             if (write(keep_open, l.data(), l.size()) != static_cast<ssize_t>(l.size())) ADD_FAILURE();
         }},
        {"a link to /dev/zero", [](const fs::path& at, const std::string&, int&) { fs::create_symlink("/dev/zero", at); }},
        {"a folder", [](const fs::path& at, const std::string&, int&) { fs::create_directories(at); }},
    };
    for (const odd_case& c : odd_cases) {
        SCOPED_TRACE(c.label);
        sandbox box;
        const fs::path config = box.home / ".config";
        // Made first, since neither mkfifo nor a symbolic link creates missing parent folders.
        fs::create_directories(config);
        int keep_open = -1;
        c.make(config / "user-dirs.dirs", line, keep_open);
        const std::u16string expected = (box.home / "Documents").u16string();
        // The child exits with 0 for the default folder and 1 for any other; the alarm's signal is
        // no exit at all, so a stall fails too. _Exit skips destructors, so the child does not
        // tear down the sandbox the parent still uses.
        EXPECT_EXIT(
            {
                alarm(30);
                std::_Exit(documents_folder() == expected ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        // Not before the child has ended: a FIFO drops its unread bytes when its last descriptor
        // closes, and closing the master hangs up the terminal.
        if (keep_open >= 0) close(keep_open);
    }
    // The same line in a regular file is read.
    sandbox box;
    write_file(box.home / ".config" / "user-dirs.dirs", line);
    // Shows that the line itself is valid; without this, the cases above could pass merely because
    // the lookup could not parse it.
    EXPECT_EQ(documents_folder(), (box.home / "Elsewhere").u16string());
}

}  // namespace
