#include "tests/lost/sandbox.h"

#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace lost {
namespace {

namespace fs = std::filesystem;

constexpr char sandbox_prefix[] = "tivalde-lost-";

void make_folders(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
}

void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

std::string deep_folder_name() {
    // Long enough that paths below Documents pass 260 code units.
    std::string name;
    for (int i = 0; i < 6; ++i) name += "/Level " + std::to_string(i) + " of a deep folder chain";
    return name;
}

}  // namespace

sandbox make_sandbox(std::mt19937_64& rng) {
    const std::string pattern = (fs::temp_directory_path() / (std::string(sandbox_prefix) + "XXXXXX")).string();
    std::string buffer = pattern;
    sandbox sb;
    if (!::mkdtemp(buffer.data())) return sb;
    ::chmod(buffer.c_str(), 0755);

    sb.root = buffer;
    sb.home = sb.root + "/home";
    sb.outside = sb.root + "/outside";
    sb.cwd = sb.root + "/cwd";
    sb.program_files = sb.root + "/opt";
    for (const std::string& f : {sb.home, sb.outside, sb.cwd, sb.program_files}) make_folders(f);

    std::uniform_int_distribution<int> pick(0, 99);
    // XDG_DATA_HOME: unset, empty, relative (ignored) or absolute.
    const int data = pick(rng);
    if (data < 40) {
        ::unsetenv("XDG_DATA_HOME");
        sb.local_app_data = sb.home + "/.local/share";
        sb.how += "XDG_DATA_HOME unset; ";
    } else if (data < 50) {
        set("XDG_DATA_HOME", "");
        sb.local_app_data = sb.home + "/.local/share";
        sb.how += "XDG_DATA_HOME empty; ";
    } else if (data < 60) {
        set("XDG_DATA_HOME", "relative/data");
        sb.local_app_data = sb.home + "/.local/share";
        sb.how += "XDG_DATA_HOME relative; ";
    } else {
        sb.local_app_data = sb.root + "/data";
        set("XDG_DATA_HOME", sb.local_app_data);
        sb.how += "XDG_DATA_HOME absolute; ";
    }
    // XDG_CONFIG_HOME: unset or absolute.
    if (pick(rng) < 50) {
        ::unsetenv("XDG_CONFIG_HOME");
        sb.roaming = sb.home + "/.config";
        sb.how += "XDG_CONFIG_HOME unset; ";
    } else {
        sb.roaming = sb.root + "/config";
        set("XDG_CONFIG_HOME", sb.roaming);
        sb.how += "XDG_CONFIG_HOME absolute; ";
    }
    make_folders(sb.local_app_data);
    make_folders(sb.roaming);
    sb.trash = sb.local_app_data + "/Trash";

    // Documents: the default, or a user-dirs.dirs entry.
    const int docs = pick(rng);
    std::string entry;
    if (docs < 45) {
        sb.documents = sb.home + "/Documents";
        sb.how += "Documents default";
    } else if (docs < 60) {
        entry = "\"$HOME/Dokumente\"";
        sb.documents = sb.home + "/Dokumente";
        sb.how += "Documents renamed";
    } else if (docs < 75) {
        entry = "\"$HOME/\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8B\"";
        sb.documents = sb.home + "/\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8B";
        sb.how += "Documents not ASCII";
    } else if (docs < 88) {
        sb.documents = sb.home + deep_folder_name() + "/Documents";
        entry = "\"" + sb.documents + "\"";
        sb.how += "Documents deep, absolute";
    } else {
        entry = "\"relative/Documents\"";
        sb.documents = sb.home + "/Documents";
        sb.how += "Documents relative (ignored)";
    }
    if (!entry.empty()) {
        std::ofstream dirs(sb.roaming + "/user-dirs.dirs");
        dirs << "# written by the test\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=" << entry
             << "\n";
    }
    make_folders(sb.documents);

    set("HOME", sb.home);
    set("XDG_CACHE_HOME", sb.root + "/cache");
    set("XDG_STATE_HOME", sb.root + "/state");
    set("XDG_RUNTIME_DIR", sb.root + "/runtime");
    set("XDG_DATA_DIRS", sb.root + "/system-data");
    set("XDG_CONFIG_DIRS", sb.root + "/system-config");
    set("WINEPREFIX", sb.root + "/wine");
    make_folders(sb.root + "/runtime");
    ::chmod((sb.root + "/runtime").c_str(), 0700);
    return sb;
}

bool mount_second_file_system(sandbox& sb, const std::string& folder, unsigned uid) {
    make_folders(folder);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16m,mode=0755") != 0) return false;
    sb.mounts.push_back(folder);
    sb.other_trashes.push_back({folder + "/.Trash-" + std::to_string(uid), folder});
    return true;
}

void remove_sandbox(const sandbox& sb) {
    for (auto it = sb.mounts.rbegin(); it != sb.mounts.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    const fs::path root = sb.root;
    const fs::path temp = fs::temp_directory_path();
    if (sb.root.empty()) return;
    const bool ours = root.parent_path() == temp &&
                      root.filename().string().rfind(sandbox_prefix, 0) == 0 &&
                      root.filename().string().size() == sizeof sandbox_prefix - 1 + 6;
    if (!ours) {
        std::fprintf(stderr, "refusing to delete '%s': not a sandbox of this test\n", sb.root.c_str());
        return;
    }
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root, ec);
}

void give_sandbox_to(const sandbox& sb, unsigned uid, unsigned gid) {
    std::error_code ec;
    ::lchown(sb.root.c_str(), uid, gid);
    for (auto it = fs::recursive_directory_iterator(sb.root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        ::lchown(it->path().c_str(), uid, gid);
}

}  // namespace lost
