/*
 * Redirects the trash by environment variables and then reads it back from disk: isolate_trash
 * must run before the code under test looks up its folders, and trashed_items later pairs each
 * entry under info with its item under files. Both reach the same folder because trash_of repeats
 * the XDG_DATA_HOME layout.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/scenarios/scenario_trash.h"
#include "tests/support/percent_decoding.h"

namespace fs = std::filesystem;

namespace {

fs::path trash_of(const fs::path& scratch) { return scratch / "home" / ".local" / "share" / "Trash"; }

}  // namespace

void isolate_trash(const fs::path& scratch) {
    const fs::path home = scratch / "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / ".local" / "state").c_str(), 1);
}

std::vector<std::string> trashed_items(const fs::path& scratch, const fs::path& user_folder) {
    std::vector<std::string> items;
    const fs::path trash = trash_of(scratch);
    std::error_code ec;
    // The error code keeps a missing info folder from throwing; the loop then runs zero times and
    // the list is empty.
    for (const auto& entry : fs::directory_iterator(trash / "info", ec)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line, original;
        while (std::getline(in, line))
            if (line.rfind("Path=", 0) == 0) {
                original = percent_decoded(line.substr(5)).value_or("undecodable Path: " + line.substr(5));
                break;
            }
        // The closing "/" keeps a sibling from matching: with user folder /t/ana,
        // /t/ana/Documents/x becomes Documents/x, while /t/ana2/x stays absolute.
        const std::string prefix = user_folder.string() + "/";
        if (original.rfind(prefix, 0) == 0) original = original.substr(prefix.size());
        std::string name = entry.path().filename().string();
        name.resize(name.size() - std::string(".trashinfo").size());
        // symlink_status does not follow links, so a trashed link whose target is gone still
        // counts as present.
        if (!fs::exists(fs::symlink_status(trash / "files" / name))) original = "unpaired: " + original;
        items.push_back(original);
    }
    return items;
}

bool running_under_wine() { return false; }
