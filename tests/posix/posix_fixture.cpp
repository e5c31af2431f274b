/*
 * Gives a test a private home folder, the means to fill it, and ways to act on it and look at the
 * result. A sandbox comes first: its constructor points the environment below a new root and
 * clears the syscall hooks, so code that reads HOME or the XDG variables afterwards finds the
 * test's own folders. Work then goes through shell_move, shell_delete or run_command, and listing,
 * read_file and info_files report what is on disk. The environment and the hooks belong to the
 * whole process, so sandboxes must not overlap.
 */
#include "tests/posix/posix_fixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/posix/syscalls.h"
#include "platform/posix/terminal.h"

namespace {

// Shared by the sandbox's mkdtemp pattern and the check in remove_test_tree, which refuses folders
// whose names begin otherwise.
const char* const test_prefix = "tivalde-posix-";

void set(const char* name, const fs::path& value) { setenv(name, value.c_str(), 1); }

}  // namespace

// The test is made on the path relative to the temporary folder. With /tmp as that folder,
// /tmp/tivalde-posix-Ab12Cd becomes tivalde-posix-Ab12Cd and passes, while /home/x becomes
// ../home/x and is refused.
void remove_test_tree(const fs::path& p) {
    const fs::path tmp = fs::temp_directory_path();
    const std::string rel = fs::relative(p, tmp).string();
    if (rel.empty() || rel.rfind(test_prefix, 0) != 0 || rel.find("..") != std::string::npos) {
        ADD_FAILURE() << "refusing to remove " << p;
        return;
    }
    // The iterator yields a folder before it opens it, so the bits added in the loop are in place
    // when the increment descends. Links are skipped because fs::permissions follows them and
    // would change the target.
    std::error_code ec;
    // Restore write bits the tests took away, so the whole tree can go.
    for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(p, ec);
}

sandbox::sandbox() {
    // mkdtemp overwrites the six X characters in place, so it needs this writable string, and root
    // is read from it afterwards.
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

void write_file(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::u16string wide_path(const fs::path& p) { return p.u16string(); }

std::vector<std::string> listing(const fs::path& top) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(top))) return out;
    for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = it->path().lexically_relative(top).string();
        // Links are tested first because is_directory follows them: a link to a folder would
        // otherwise be listed as a folder.
        if (it->is_symlink()) {
            rel += " -> " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            rel += "/";
        }
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

namespace {
// The path /t/a becomes /t/a NUL NUL: the first NUL ends the path, the second ends the list.
std::u16string list_of(const std::u16string& path) {
    std::u16string l = path;
    l.push_back(u'\0');
    l.push_back(u'\0');
    return l;
}
}  // namespace

shell_result shell_move(const std::u16string& from, const std::u16string& to, FILEOP_FLAGS flags,
                        const char16_t* title) {
    const std::u16string f = list_of(from), t = list_of(to);
    // Zeroed, so members not set below are null or 0. The request holds pointers into f and t,
    // which must live until the call returns.
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_MOVE;
    op.pFrom = f.c_str();
    op.pTo = t.c_str();
    op.fFlags = flags;
    op.lpszProgressTitle = title;
    const int code = native_platform().SHFileOperationW(&op);
    return {code, op.fAnyOperationsAborted != 0};
}

shell_result shell_delete(const std::u16string& path, FILEOP_FLAGS flags) {
    const std::u16string f = list_of(path);
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = f.c_str();
    op.fFlags = flags;
    const int code = native_platform().SHFileOperationW(&op);
    return {code, op.fAnyOperationsAborted != 0};
}

std::vector<std::pair<std::string, std::string>> info_files(const fs::path& trash) {
    std::vector<std::pair<std::string, std::string>> out;
    std::error_code ec;
    // With ec passed, a missing info folder gives an empty list instead of an exception.
    for (const auto& e : fs::directory_iterator(trash / "info", ec)) {
        std::string name = e.path().filename().string();
        const std::string suffix = ".trashinfo";
        // The suffix is ten characters long, so old.db.trashinfo, sixteen in all, is cut to
        // old.db.
        if (name.size() > suffix.size()) name.resize(name.size() - suffix.size());
        out.emplace_back(name, read_file(e.path()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

fake_terminal::fake_terminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave side can be opened only after grantpt and unlockpt have succeeded on the master.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return;
    }
    slave_path = ptsname(master);
    // Held open so the terminal outlives each box; raw output and no echo, so the bytes read
    // back are exactly the bytes the layer wrote.
    slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
    struct termios t {};
    tcgetattr(slave, &t);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &t);
    // Without O_NONBLOCK, drawn would wait forever once it had read all there is.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    posix::set_terminal_path_for_tests(slave_path.c_str());
}

fake_terminal::~fake_terminal() {
    posix::set_terminal_path_for_tests(nullptr);
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
}

// Bytes written to the master arrive as keyboard input. The terminal stays in line mode, so a
// reader gets them only once a newline is typed.
void fake_terminal::type(const std::string& bytes) {
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        ADD_FAILURE() << "typing failed";
}

std::string fake_terminal::drawn() {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

command_result run_command(const std::string& command_line) {
    command_result r{-1, ""};
    FILE* p = popen((command_line + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    // The output is read to its end first, since a child blocked on a full pipe would never exit.
    // A shell that exits with 3 gives 3; one killed by a signal gives -1.
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

bool running_as_root() { return geteuid() == 0; }
