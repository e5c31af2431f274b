#include "tests/posix/sandbox.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/posix/syscalls.h"
#include "platform/posix/terminal.h"

namespace {

const char* const test_prefix = "tivalde-posix-";

void set(const char* name, const fs::path& value) { setenv(name, value.c_str(), 1); }

}  // namespace

void remove_test_tree(const fs::path& p) {
    const fs::path tmp = fs::temp_directory_path();
    const std::string rel = fs::relative(p, tmp).string();
    if (rel.empty() || rel.rfind(test_prefix, 0) != 0 || rel.find("..") != std::string::npos) {
        ADD_FAILURE() << "refusing to remove " << p;
        return;
    }
    std::error_code ec;
    // Restore write bits the tests took away, so the whole tree can go.
    for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(p, ec);
}

sandbox::sandbox() {
    std::string pattern = (fs::temp_directory_path() / (std::string(test_prefix) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    root = pattern;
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
    remove_test_tree(root);
}

bool running_as_root() { return geteuid() == 0; }
