// A throwaway home for each test: HOME and every XDG folder point into a fresh folder below the
// system's temporary folder, so no test can reach the real home or trash of whoever runs it.
#pragma once

#include <filesystem>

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

// Whether the test may make mount namespaces, loop devices and files of other users.
bool running_as_root();
