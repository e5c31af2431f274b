#include "tests/posix/sandbox.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/dialogs/terminal.h"
#include "tests/support/temp_folder.h"

namespace {

const char* const test_prefix = "tivalde-posix-";

void set(const char* name, const fs::path& value) { setenv(name, value.c_str(), 1); }

}  // namespace

sandbox::sandbox() {
    root = make_temp_folder(fs::temp_directory_path(), test_prefix);
    if (root.empty()) {
        // Going on would put HOME in the working folder.
        std::fprintf(stderr, "no temporary folder could be made\n");
        std::abort();
    }
    home = root / "home";
    data = home / ".local" / "share";
    trash = data / "Trash";
    fs::create_directories(home);
    set("HOME", home);
    set("XDG_DATA_HOME", data);
    set("XDG_CONFIG_HOME", home / ".config");
    set("XDG_CACHE_HOME", home / ".cache");
    set("XDG_STATE_HOME", home / ".local" / "state");
    set("XDG_RUNTIME_DIR", root / "run");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("TZ", "UTC", 1);
    tzset();
    posix::reset_syscalls();
    posix::reset_syscall_faults();
    posix::reset_syscall_counts();
}

sandbox::~sandbox() {
    posix::reset_syscalls();
    posix::reset_syscall_faults();
    posix::set_terminal_path_for_tests(nullptr);
    // Takes the same parent folder and prefix that the constructor gave make_temp_folder, so the
    // two calls must change together.
    if (!remove_temp_folder(root, fs::temp_directory_path(), test_prefix))
        ADD_FAILURE() << "could not remove " << root;
}

bool running_as_root() { return geteuid() == 0; }
