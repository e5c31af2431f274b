// Every run of this suite stays inside its sandboxes. A trash folder at the top of one of the
// machine's own file systems ("/.Trash-0", or ".Trash-0" in the temporary folder where that is
// a mount of its own) is where an item would land if the layer lost track of the home trash;
// file managers do not show it, so such an item is as good as lost. The whole test program
// fails when one appears, or gains an entry, while it runs.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/lost/folder_names.h"

namespace lost {
namespace {

// The mount points of this process, read before any test mounts anything of its own.
std::vector<std::string> mount_points() {
    std::vector<std::string> out;
    std::FILE* f = std::fopen("/proc/self/mounts", "r");
    if (!f) return {"/"};
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        std::string text = line;
        const std::size_t a = text.find(' ');
        const std::size_t b = a == std::string::npos ? a : text.find(' ', a + 1);
        if (b == std::string::npos) continue;
        const std::string raw = text.substr(a + 1, b - a - 1);
        std::string point;  // spaces and the like come as \040 and so on
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 3 < raw.size()) {
                point.push_back(static_cast<char>(std::stoi(raw.substr(i + 1, 3), nullptr, 8)));
                i += 3;
            } else {
                point.push_back(raw[i]);
            }
        }
        out.push_back(point);
    }
    std::fclose(f);
    return out;
}

struct trash_state {
    bool exists = false;
    std::set<std::string> files, info;
};

trash_state look_at(const std::string& trash) {
    trash_state s;
    struct stat st {};
    s.exists = ::lstat(trash.c_str(), &st) == 0;
    if (s.exists) {
        s.files = names_in(trash + "/files");
        s.info = names_in(trash + "/info");
    }
    return s;
}

class real_trash_guard : public ::testing::Environment {
public:
    void SetUp() override {
        std::set<std::string> points;
        for (const std::string& m : mount_points()) points.insert(m);
        std::error_code ec;
        const std::string temp = std::filesystem::temp_directory_path(ec).string();
        points.insert("/");
        if (!temp.empty()) points.insert(temp);
        // The runs trash as root and as uid 65534.
        const std::string uids[] = {std::to_string(::geteuid()), "0", "65534"};
        for (const std::string& point : points) {
            const std::string top = point == "/" ? "" : point;
            for (const std::string& uid : uids) {
                for (const std::string& trash : {top + "/.Trash-" + uid, top + "/.Trash/" + uid})
                    watched_[trash] = look_at(trash);
            }
        }
    }

    void TearDown() override {
        for (const auto& [trash, was] : watched_) {
            const trash_state now = look_at(trash);
            if (!now.exists) continue;
            if (!was.exists) {
                ADD_FAILURE() << "a trash folder appeared outside every sandbox: " << trash;
                continue;
            }
            for (const std::string& name : now.files)
                if (!was.files.count(name)) ADD_FAILURE() << "new item in a trash outside every sandbox: " << trash << "/files/" << name;
            for (const std::string& name : now.info)
                if (!was.info.count(name)) ADD_FAILURE() << "new info file in a trash outside every sandbox: " << trash << "/info/" << name;
        }
    }

private:
    std::map<std::string, trash_state> watched_;
};

[[maybe_unused]] ::testing::Environment* const guard = ::testing::AddGlobalTestEnvironment(new real_trash_guard);

}  // namespace
}  // namespace lost
