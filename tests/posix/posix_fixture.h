// A throwaway home for each test: HOME and every XDG folder point into a fresh folder below the
// system's temporary folder, so no test can reach the real home or trash of whoever runs it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/terminal.h"
#include "platform/win32_api.h"

namespace fs = std::filesystem;

struct sandbox {
    fs::path root;
    fs::path home;
    fs::path data;   // XDG_DATA_HOME
    fs::path trash;  // the home trash below it

    sandbox();
    ~sandbox();
    sandbox(const sandbox&) = delete;
    sandbox& operator=(const sandbox&) = delete;
};

// Removes a test folder, but only one below the temporary folder that the tests made.
void remove_test_tree(const fs::path& p);

void write_file(const fs::path& p, const std::string& bytes);
std::string read_file(const fs::path& p);
std::u16string wide_path(const fs::path& p);

// Every path below `top`, relative, sorted, folders with a trailing "/", links as "name -> target".
std::vector<std::string> listing(const fs::path& top);

// The platform calls, with the core's list form (each path NUL-ended, one more NUL at the end).
struct shell_result {
    int code;
    bool aborted;
};
shell_result shell_move(const std::u16string& from, const std::u16string& to,
                        FILEOP_FLAGS flags = 0x5280, const char16_t* title = u"Moving contents");
shell_result shell_delete(const std::u16string& path, FILEOP_FLAGS flags = 0x4054);

// The info files of a trash folder: name in files/ -> content.
std::vector<std::pair<std::string, std::string>> info_files(const fs::path& trash);

// A pseudo-terminal standing in for /dev/tty: lines typed ahead, bytes drawn read back raw.
struct fake_terminal {
    int master = -1;
    int slave = -1;
    std::string slave_path;

    fake_terminal();
    ~fake_terminal();
    fake_terminal(const fake_terminal&) = delete;
    fake_terminal& operator=(const fake_terminal&) = delete;

    void type(const std::string& bytes);
    std::string drawn();  // what the layer wrote since the last call
};

// Runs a shell command line with the sandbox's environment; returns its exit status and output.
struct command_result {
    int status;
    std::string output;
};
command_result run_command(const std::string& command_line);

bool running_as_root();
