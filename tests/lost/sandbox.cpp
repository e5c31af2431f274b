#include "tests/lost/sandbox.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/temp_folder.h"

namespace lost {
namespace {

namespace fs = std::filesystem;

constexpr char sandbox_prefix[] = "tivalde-lost-";
constexpr char disk_prefix[] = "tivalde-lost-disk-";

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

// Runs a program and waits for it; true when it ended with 0.
bool run_quietly(const std::vector<std::string>& argv) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int nothing = ::open("/dev/null", O_WRONLY);
        ::dup2(nothing, 1);
        ::dup2(nothing, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The file system that this process's own-file-system sandboxes live on: an ext4 image on a
// loop device (GVfs, unlike on tmpfs, serves trash folders there), made once and mounted in
// this process's private mount namespace, so that no other process sees it. The image is
// unlinked once mounted and the loop device clears itself when the namespace goes, so a killed
// test leaves at most an empty folder.
struct sandbox_disk {
    std::string folder;  // below the temporary folder: the mount point and, until mounted, the image
    std::string mount;   // empty when the disk could not be made

    ~sandbox_disk() {
        if (!mount.empty()) ::umount2(mount.c_str(), MNT_DETACH);
        if (!folder.empty()) {
            ::rmdir((folder + "/disk").c_str());
            ::rmdir(folder.c_str());
        }
    }
};

void make_disk(sandbox_disk& d) {
    std::string buffer = (fs::temp_directory_path() / (std::string(disk_prefix) + "XXXXXX")).string();
    if (!::mkdtemp(buffer.data())) return;
    d.folder = buffer;
    const std::string image = d.folder + "/disk.img";
    const std::string mount = d.folder + "/disk";
    make_folders(mount);
    const bool made = run_quietly({"truncate", "-s", "512M", image}) &&
                      // A fixed hash seed lists a folder in the same order on every run, so
                      // that a seed's answers meet the same clashes again.
                      run_quietly({"mkfs.ext4", "-q", "-F", "-m", "0", "-E",
                                   "hash_seed=6c6f7374-0000-4000-8000-73616e64626f", image}) &&
                      run_quietly({"mount", "-o", "loop", image, mount});
    ::unlink(image.c_str());
    if (!made) return;
    // Anyone may make a trash folder at the top, as a faulty layer would.
    ::chmod(mount.c_str(), 01777);
    d.mount = mount;
}

const sandbox_disk& the_disk() {
    static sandbox_disk disk;  // unmounted and removed when the process ends
    static const bool made = (make_disk(disk), true);
    (void)made;
    return disk;
}

// A special file where a folder or the settings file is expected: a FIFO, or a device that
// reads as empty (a device node where the run may make one, else a link to the null device).
// Never a device that yields endless bytes or blocks: a faulty reader must not take the machine.
void make_special(const std::string& path, bool fifo) {
    if (fifo) {
        ::mkfifo(path.c_str(), 0644);
    } else if (::mknod(path.c_str(), S_IFCHR | 0644, ::makedev(1, 3)) != 0) {
        ::symlink("/dev/null", path.c_str());
    }
}

struct disguiser {
    std::mt19937_64& rng;
    bool hostile;
    std::string& how;
    bool& used;  // set when a value was written otherwise

    int roll() { return std::uniform_int_distribution<int>(0, 99)(rng); }

    // The same folder written otherwise: a doubled separator, a trailing one, a detour through
    // "x/..", a leading "//", or all of them. The detour's folder is made, so that the kernel
    // resolves the value to the folder itself.
    std::string operator()(const std::string& path, const char* what) {
        if (!hostile) return path;
        const int r = roll();
        const std::size_t slash = path.rfind('/');
        std::string out = path;
        if (r < 76 || slash == std::string::npos || slash == 0) return path;
        used = true;
        if (r < 81) {
            out = path.substr(0, slash) + "//" + path.substr(slash + 1);
            how += std::string(what) + " with \"//\"; ";
        } else if (r < 86) {
            out = path + "/";
            how += std::string(what) + " with a trailing \"/\"; ";
        } else if (r < 92) {
            make_folders(path.substr(0, slash) + "/detour");
            out = path.substr(0, slash) + "/detour/.." + path.substr(slash);
            how += std::string(what) + " through \"detour/..\"; ";
        } else if (r < 97) {
            out = "/" + path;
            how += std::string(what) + " with a leading \"//\"; ";
        } else {
            make_folders(path.substr(0, slash) + "/detour");
            out = "/" + path.substr(0, slash) + "//detour/../" + path.substr(slash + 1) + "/";
            how += std::string(what) + " with \"//\", \"detour/..\" and a trailing \"/\"; ";
        }
        return out;
    }
};

}  // namespace

sandbox make_sandbox(std::mt19937_64& rng, const sandbox_options& options) {
    sandbox sb;
    const fs::path parent = options.own_file_system ? fs::path(the_disk().mount) : fs::temp_directory_path();
    if (parent.empty()) return sb;
    const fs::path made = make_temp_folder(parent, sandbox_prefix);
    if (made.empty()) return sb;
    ::chmod(made.c_str(), 0755);

    sb.root = made.string();
    if (options.own_file_system) sb.disk = the_disk().mount;
    sb.home = sb.root + "/home";
    sb.outside = sb.root + "/outside";
    sb.cwd = sb.root + "/cwd";
    sb.program_files = sb.root + "/opt";
    for (const std::string& f : {sb.home, sb.outside, sb.cwd, sb.program_files}) make_folders(f);

    std::uniform_int_distribution<int> pick(0, 99);
    disguiser disguise{rng, options.hostile, sb.how, sb.hostile_environment};
    const bool home_set = !options.hostile || pick(rng) >= 6;
    // XDG_DATA_HOME: unset, empty, relative (ignored) or absolute.
    const int data = pick(rng);
    bool data_absolute = false;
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
        data_absolute = true;
        sb.local_app_data = sb.root + "/data";
        if (options.hostile && data >= 93) {
            // A FIFO or a device where the folder should be: no home trash at all.
            const bool fifo = data < 97;
            sb.local_app_data = sb.root + (fifo ? "/data-fifo" : "/data-device");
            make_special(sb.local_app_data, fifo);
            sb.home_trash = false;
            sb.how += fifo ? "XDG_DATA_HOME a FIFO; " : "XDG_DATA_HOME a device; ";
            sb.hostile_environment = true;
        } else {
            sb.how += "XDG_DATA_HOME absolute; ";
        }
        set("XDG_DATA_HOME", disguise(sb.local_app_data, "XDG_DATA_HOME"));
    }
    if (!home_set && !data_absolute) {
        sb.local_app_data_found = false;
        sb.home_trash = false;
    }
    // XDG_CONFIG_HOME: unset or absolute.
    bool config_readable = true;
    const int config = pick(rng);
    if (config < 50) {
        ::unsetenv("XDG_CONFIG_HOME");
        sb.roaming = sb.home + "/.config";
        sb.how += "XDG_CONFIG_HOME unset; ";
        if (!home_set) {
            sb.roaming_found = false;
            config_readable = false;
        }
    } else {
        sb.roaming = sb.root + "/config";
        if (options.hostile && config >= 96) {
            sb.roaming = sb.root + "/config-fifo";
            make_special(sb.roaming, true);
            config_readable = false;
            sb.how += "XDG_CONFIG_HOME a FIFO; ";
            sb.hostile_environment = true;
        } else {
            sb.how += "XDG_CONFIG_HOME absolute; ";
        }
        set("XDG_CONFIG_HOME", disguise(sb.roaming, "XDG_CONFIG_HOME"));
    }
    make_folders(sb.local_app_data);
    make_folders(sb.roaming);
    sb.trash = sb.local_app_data + "/Trash";

    // Documents: the default, or a user-dirs.dirs entry.
    const int docs = pick(rng);
    std::string entry;
    std::string special;  // a FIFO or device to make at the Documents folder ("fifo", "device")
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
        entry = "\"" + disguise(sb.documents, "Documents") + "\"";
        sb.how += "Documents deep, absolute";
    } else if (!options.hostile || docs < 91) {
        entry = "\"relative/Documents\"";
        sb.documents = sb.home + "/Documents";
        sb.how += "Documents relative (ignored)";
    } else if (docs < 95) {
        // A folder whose name holds a backslash: the layer would read it as another folder.
        entry = "\"$HOME/Docs\\\\Work\"";
        sb.documents = sb.home + "/Docs\\Work";
        sb.look_alike_documents = sb.home + "/Docs/Work";
        sb.documents_found = false;
        sb.how += "Documents named with a backslash";
        sb.hostile_environment = true;
    } else {
        special = docs < 98 ? "fifo" : "device";
        entry = "\"$HOME/Documents-" + special + "\"";
        sb.documents = sb.home + "/Documents-" + special;
        sb.how += "Documents a " + std::string(special == "fifo" ? "FIFO" : "device");
        sb.hostile_environment = true;
    }
    sb.how += "; ";
    const bool entry_names_folder = !entry.empty() && entry != "\"relative/Documents\"";
    if (!home_set && entry.find("$HOME") != std::string::npos) {
        // Without HOME, only an absolute entry can name the folder.
        sb.documents = sb.home + deep_folder_name() + "/Documents";
        entry = "\"" + sb.documents + "\"";
        special.clear();
        sb.look_alike_documents.clear();
        sb.documents_found = true;
        sb.how += "absolute after all, as HOME is unset; ";
    }
    // The settings file may itself be a FIFO or a device, which counts as no file at all.
    const int settings = options.hostile && config_readable ? pick(rng) : 99;
    if (settings < 10) {
        const bool fifo = settings < 6;
        make_special(sb.roaming + "/user-dirs.dirs", fifo);
        sb.how += fifo ? "user-dirs.dirs a FIFO; " : "user-dirs.dirs a device; ";
        sb.hostile_environment = true;
        config_readable = false;
    } else if (!entry.empty() && config_readable) {
        std::ofstream dirs(sb.roaming + "/user-dirs.dirs");
        dirs << "# written by the test\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=" << entry
             << "\n";
    }
    if (!config_readable || !entry_names_folder) {
        // No entry is read: the default below HOME holds, and without HOME there is none.
        sb.documents = sb.home + "/Documents";
        sb.look_alike_documents.clear();
        special.clear();
        sb.documents_found = home_set;
    }
    if (!special.empty()) make_special(sb.documents, special == "fifo");
    make_folders(sb.documents);
    if (!sb.look_alike_documents.empty()) make_folders(sb.look_alike_documents);

    if (home_set) {
        set("HOME", disguise(sb.home, "HOME"));
    } else {
        ::unsetenv("HOME");
        sb.how += "HOME unset; ";
        sb.hostile_environment = true;
    }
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

namespace {

// An ext4 file system of its own at `folder`: an image on a loop device.
bool mount_ext4_image(const std::string& folder) {
    std::string image = (fs::temp_directory_path() / (std::string(disk_prefix) + "XXXXXX")).string();
    const int fd = ::mkstemp(image.data());
    if (fd < 0) return false;
    ::close(fd);
    const bool made = run_quietly({"truncate", "-s", "32M", image}) &&
                      run_quietly({"mkfs.ext4", "-q", "-F", "-m", "0", image}) &&
                      run_quietly({"mount", "-o", "loop", image, folder});
    // Mounted, the image lives on until the loop device lets it go.
    ::unlink(image.c_str());
    return made;
}

}  // namespace

bool mount_second_file_system(sandbox& sb, const std::string& folder, unsigned uid, second_disk kind) {
    make_folders(folder);
    const bool mounted = kind == second_disk::ext4
                             ? mount_ext4_image(folder)
                             : ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16m,mode=0755") == 0;
    if (!mounted) return false;
    if (kind == second_disk::ext4) ::chmod(folder.c_str(), 0755);
    sb.mounts.push_back(folder);
    sb.other_trashes.push_back({folder + "/.Trash-" + std::to_string(uid), folder});
    return true;
}

void remove_sandbox(const sandbox& sb) {
    for (auto it = sb.mounts.rbegin(); it != sb.mounts.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    if (sb.root.empty()) return;
    const fs::path parent = sb.disk.empty() ? fs::temp_directory_path() : fs::path(sb.disk);
    if (!remove_temp_folder(sb.root, parent, sandbox_prefix)) {
        std::fprintf(stderr, "could not delete '%s' (or refused: not a sandbox of this test)\n", sb.root.c_str());
    }
    std::error_code ec;
    // What reached the disk's top-folder trash came from this sandbox: the next one starts clean.
    if (!sb.disk.empty())
        for (const auto& e : fs::directory_iterator(sb.disk, ec))
            if (e.path().filename().string().rfind(".Trash", 0) == 0) fs::remove_all(e.path(), ec);
}

void give_sandbox_to(const sandbox& sb, unsigned uid, unsigned gid) {
    std::error_code ec;
    ::lchown(sb.root.c_str(), uid, gid);
    for (auto it = fs::recursive_directory_iterator(sb.root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        ::lchown(it->path().c_str(), uid, gid);
}

}  // namespace lost
