#include "tests/lost/random_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "tests/lost/plan_paths.h"
#include "tests/lost/tree_snapshot.h"

namespace lost {
namespace {

// Names a user's folders hold: plain, hidden, not ASCII (two-, three- and four-byte UTF-8),
// with several or trailing dots, with wildcard characters, and one with a backslash, which the
// program cannot address (a known limit) but must still not lose.
const char* const plain_names[] = {
    "Kick 01.wav", "Snare.wav", "pad.flac", "notes.txt", "README", "a.b.c", "x.tar.gz",
    ".hidden", ".config.bak", "trailing dot.", " leading space", "Caf\xC3\xA9 7.wav",
    "\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xE9\x9F\xB3\xE8\x89\xB2.wav", "\xF0\x9F\x8E\xB5 beat.wav",
    "\xC3\xBF.txt", "star*name.wav", "what?.wav", "back\\slash.wav", "user-1.db", "Sound Banks",
};

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// True when a folder on the way to `path` is a symbolic link: what is made there would land in
// the link's target, and the profile keeps its items where their paths say.
bool through_link(const std::string& path, const std::string& root) {
    for (std::string p = parent_of(path); p.size() > root.size(); p = parent_of(p)) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return true;
    }
    return false;
}

// A plan path may be a symbolic link where the program handles what stands there as one item
// (it trashes it, moves it, or only tests it). Where the plan works below a folder (its
// companions, the Sound Banks merges) or moves into one, a link to a folder elsewhere is used as
// that folder, on this build as through a directory link on Windows, and its target changes;
// such profiles are left out here.
bool may_be_link(const plan_path& p) {
    const std::string rel = p.relative;
    for (const plan_path& q : plan_paths()) {
        const std::string other = q.relative;
        if (q.base == p.base && other.size() > rel.size() && other.compare(0, rel.size() + 1, rel + "/") == 0)
            return false;
    }
    const bool sound_banks = rel.size() >= 11 && rel.compare(rel.size() - 11, 11, "Sound Banks") == 0;
    const bool move_target = rel.rfind("Tivalde/Summit Beta/Settings/", 0) == 0 ||
                             rel.rfind("Tivalde/Summit Beta/Databases/", 0) == 0;
    return !sound_banks && !move_target;
}

struct builder {
    std::mt19937_64& rng;
    const sandbox& sb;
    bool rich;
    profile_counts counts;
    int serial = 0;
    std::vector<std::string> read_only;
    std::vector<std::string> outside_files;
    std::vector<std::string> outside_folders;
    std::set<std::string> source_bank_names;  // names in the old Sound Banks folders

    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p; }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    std::string long_name() {
        switch (below(3)) {
            case 0: return std::string(255, 'L');                             // NAME_MAX exactly
            case 1: {
                std::string s;
                for (int i = 0; i < 127; ++i) s += "\xC3\xA9";                   // 254 bytes, 127 units
                return s;
            }
            default: return std::string(240 - 4, 'n') + ".wav";               // room for little
        }
    }

    // A long name that is not UTF-8 (bytes 0x80 to 0xFF alone, mixed with ASCII), of 246 bytes
    // or more: a trash entry for it must be shortened at a byte boundary of the raw name.
    // Three kinds: ASCII mixed with high bytes, Latin-1 letters alone (each a broken UTF-8
    // lead byte), and continuation bytes alone.
    std::string raw_long_name() {
        const int size = 246 + below(10);
        const int kind = below(3);
        std::string s;
        for (int i = 0; static_cast<int>(s.size()) < size; ++i) {
            if (kind == 0) s.push_back(i % 3 == 0 ? static_cast<char>('a' + below(26)) : static_cast<char>(0x80 + below(0x80)));
            else if (kind == 1) s.push_back(static_cast<char>(0xC0 + below(0x40)));
            else s.push_back(static_cast<char>(0x80 + below(0x40)));
        }
        return s;
    }

    std::string random_name() {
        if (chance(0.05)) return long_name();
        if (chance(0.02)) return raw_long_name();
        std::string name = plain_names[below(static_cast<int>(std::size(plain_names)))];
        if (name.find('\\') != std::string::npos && !chance(0.2)) name = "plain.wav";
        if (chance(0.7)) {
            const std::size_t dot = name.rfind('.');
            const std::string tag = " " + std::to_string(++serial);
            name = dot == std::string::npos || dot == 0 ? name + tag : name.insert(dot, tag);
        }
        return name;
    }

    void make_parents(const std::string& path) {
        const std::string parent = parent_of(path);
        if (exists(parent)) return;
        make_parents(parent);
        ::mkdir(parent.c_str(), 0755);
        ++counts.folders;
    }

    void write_file(const std::string& path) {
        if (through_link(path, sb.root)) return;
        make_parents(path);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return;
        if (!chance(0.05)) {
            // Unique content, so that every file can be told from every other.
            std::string bytes = "tivalde-lost " + path + " #" + std::to_string(++serial) + "\n";
            const int size = chance(0.1) ? below(65536) : below(2048);
            for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(below(256)));
            [[maybe_unused]] const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        }
        ::close(fd);
        ++counts.files;
        if (chance(0.06)) read_only.push_back(path);
    }

    void make_folder(const std::string& path) {
        if (through_link(path, sb.root)) return;
        make_parents(path);
        if (::mkdir(path.c_str(), 0755) != 0) return;
        ++counts.folders;
        if (chance(0.05)) read_only.push_back(path);
    }

    bool link_allowed(const std::string& path) {
        for (const plan_path& p : plan_paths())
            if (absolute(p, sb.built_bases()) == path) return may_be_link(p);
        return true;
    }

    void make_link(const std::string& path) {
        if (through_link(path, sb.root) || !link_allowed(path)) return;
        make_parents(path);
        std::string target;
        const int kind = below(5);
        if (kind == 0 && !outside_files.empty())
            target = outside_files[below(static_cast<int>(outside_files.size()))];
        else if (kind == 1 && !outside_folders.empty())
            target = outside_folders[below(static_cast<int>(outside_folders.size()))];
        else if (kind == 2)
            target = sb.root + "/nowhere/dangling";
        else if (kind == 3)
            target = "../" + name_of(parent_of(path));  // a relative link to a folder inside
        else
            target = sb.home + "/Music";
        if (::symlink(target.c_str(), path.c_str()) == 0) ++counts.links;
    }

    void fill(const std::string& folder, int depth) {
        const int n = below(rich ? 7 : 4);
        for (int i = 0; i < n; ++i) {
            const std::string path = folder + "/" + random_name();
            if (exists(path)) continue;
            const int what = below(100);
            if (what < 62) {
                write_file(path);
            } else if (what < 80) {
                make_folder(path);
                if (depth < 2 && chance(0.6)) fill(path, depth + 1);
            } else {
                make_link(path);
            }
        }
    }

    // A chain of folders whose path comes close to PATH_MAX, inside a folder the plan recycles.
    void deep_chain(const std::string& folder) {
        std::string path = folder;
        while (path.size() + 201 < 3900) {
            path += "/" + std::string(200, 'd');
            make_folder(path);
        }
        write_file(path + "/bottom.txt");
    }

    void outside_world() {
        for (int i = 0; i < 4; ++i) {
            const std::string f = sb.outside + "/file " + std::to_string(i) + ".wav";
            write_file(f);
            outside_files.push_back(f);
        }
        for (int i = 0; i < 3; ++i) {
            const std::string d = sb.outside + "/folder " + std::to_string(i);
            make_folder(d);
            fill(d, 1);
            write_file(d + "/inside.wav");
            outside_folders.push_back(d);
        }
        make_folder(sb.home + "/Music");
        write_file(sb.home + "/Music/song.flac");
    }

    void plan_slot(const plan_path& p) {
        const std::string path = absolute(p, sb.built_bases());
        const std::string parent = parent_of(path);
        if (exists(parent) && !is_folder(parent)) return;  // a file or link stands in the way
        if (exists(path)) return;
        // A real database's companions are its own.
        for (const database_made& db : counts.databases)
            if (path.size() > db.path.size() && path.compare(0, db.path.size(), db.path) == 0) return;
        const std::string rel = p.relative;
        const bool database_member = rel.find("/Database/") != std::string::npos;
        const bool installed_beta = rel.find("Tivalde.exe") != std::string::npos;
        double absent = rich ? 0.12 : 0.45;
        if (database_member) absent = rich ? 0.5 : 0.75;
        if (installed_beta) absent = 0.7;
        if (chance(absent)) return;

        const int kind = below(100);
        if (kind < 8) {  // the wrong kind
            if (p.folder) {
                write_file(path);
            } else {
                make_folder(path);
                if (chance(0.5)) fill(path, 1);
            }
            return;
        }
        if (kind < 16 && may_be_link(p)) {
            make_link(path);
            return;
        }
        if (database_slot(rel) && chance(0.6) && real_database(path)) return;
        if (rel.size() > 17 && rel.compare(rel.size() - 17, 17, "/Preferences.json") == 0 && chance(0.3))
            real_database(parent + "/Preferences.db");  // beside the plan's file, not a plan path
        if (!p.folder) {
            write_file(path);
            return;
        }
        make_folder(path);
        const bool sound_banks = rel.size() >= 11 && rel.compare(rel.size() - 11, 11, "Sound Banks") == 0;
        if (sound_banks && rel != "Tivalde/Sound Banks") {
            fill(path, 1);
            for (int i = 0; i < (rich ? 4 : 2); ++i) write_file(path + "/" + random_name());
            if (chance(0.3)) write_file(path + "/" + raw_long_name());
            for (const std::string& name : names_in(path)) source_bank_names.insert(name);
        } else if (rel == "Tivalde/Sound Banks") {
            // Name clashes: files of the same names as in the old folders.
            // Names that are not UTF-8 and long always clash: a Yes must trash the old file.
            for (const std::string& name : source_bank_names)
                if (chance(0.25) || (name.size() >= 246 && chance(0.8))) write_file(path + "/" + name);
            if (chance(0.5)) fill(path, 1);
        } else if (chance(rich ? 0.6 : 0.3)) {
            fill(path, 1);
        }
        if (rel == "Kelvor/Tivalde/Lark" && chance(rich ? 0.3 : 0.05)) deep_chain(path);
    }

    static std::vector<std::string> names_in(const std::string& folder);

    // The database files of the old betas, and the first beta's user database.
    static bool database_slot(const std::string& rel) {
        const bool db = rel.size() > 3 && rel.compare(rel.size() - 3, 3, ".db") == 0;
        return db && (rel.find("/Database/") != std::string::npos || rel == "Tivalde Beta/Summit/0.9/user-1.db");
    }

    // A real SQLite database with committed rows in its write-ahead log or a hot rollback journal.
    bool real_database(const std::string& path) {
        if (through_link(path, sb.root)) return false;
        make_parents(path);
        database_made db;
        db.path = path;
        db.state = chance(0.5) ? database_state::wal : database_state::hot_journal;
        db.rows = db.state == database_state::wal ? 100 : 50;
        if (!make_database(db, static_cast<int>(counts.databases.size()))) return false;
        counts.databases.push_back(db);
        counts.files += 2;
        return true;
    }

    void extras() {
        // Outside the plan: these must never change.
        fill(sb.documents, 1);
        make_folder(sb.documents + "/Tivalde Gamma");
        fill(sb.documents + "/Tivalde Gamma", 1);
        write_file(sb.home + "/.profile");
        fill(sb.home, 1);
        make_folder(sb.local_app_data + "/Kelvor Other");
        fill(sb.local_app_data + "/Kelvor Other", 1);
        if (chance(0.3)) {
            make_folder(sb.local_app_data + "/Kelvor/Other App");  // keeps Kelvor from being empty
            fill(sb.local_app_data + "/Kelvor/Other App", 1);
        }
        fill(sb.roaming, 1);
        // Where a layer that misreads the Documents folder's name would work instead.
        if (!sb.look_alike_documents.empty()) {
            const std::string& d = sb.look_alike_documents;
            write_file(d + "/Tivalde/Lark Beta/Database/history-1.db-wal");
            write_file(d + "/Tivalde/Lark/Sound Banks/Kick.wav");
            write_file(d + "/Tivalde Alpha/old.txt");
            write_file(d + "/Tivalde Beta/Summit/Cache/cache.bin");
        }
        // Look-alikes of the plan's relative paths in the current folder.
        make_folder(sb.cwd + "/Tivalde/Lark Beta/Database");
        write_file(sb.cwd + "/Tivalde/Lark Beta/Database/history-1.db-wal");
        make_folder(sb.cwd + "/Kelvor/Tivalde/Crash Dumps");
        write_file(sb.cwd + "/Kelvor/Tivalde/Crash Dumps/dump.dmp");
    }

    // Leftovers of earlier trashing: an item without an info file under a name the run will
    // want, an info file without its item, and a whole entry.
    void trash_leftovers() {
        make_folder(sb.trash + "/files");
        make_folder(sb.trash + "/info");
        if (chance(0.5)) {
            make_folder(sb.trash + "/files/Database");
            write_file(sb.trash + "/files/Database/orphan.db");
        }
        if (chance(0.5)) write_file(sb.trash + "/files/Crash Dumps");
        if (chance(0.5)) {
            const int fd = ::open((sb.trash + "/info/Lark.trashinfo").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            const std::string text = "[Trash Info]\nPath=" + sb.root + "/gone/Lark\nDeletionDate=2026-01-02T03:04:05\n";
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
                ::close(fd);
            }
        }
    }

    void finish() {
        // Deepest first, so that making a folder read-only never hides what is below it.
        for (auto it = read_only.rbegin(); it != read_only.rend(); ++it) {
            struct stat st {};
            if (::lstat(it->c_str(), &st) != 0) continue;
            ::chmod(it->c_str(), S_ISDIR(st.st_mode) ? 0555 : 0444);
        }
    }
};

std::vector<std::string> builder::names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& [path, e] : snapshot(folder))
        if (parent_of(path) == folder && e.kind == entry_kind::file) names.push_back(name_of(path));
    return names;
}

}  // namespace

profile_counts build_profile(const sandbox& sb, std::mt19937_64& rng, bool rich) {
    builder b{rng, sb, rich, {}, 0, {}, {}, {}, {}};
    b.outside_world();
    for (const plan_path& p : plan_paths()) b.plan_slot(p);
    b.extras();
    if (b.chance(rich ? 0.5 : 0.25)) b.trash_leftovers();
    b.finish();
    return b.counts;
}

}  // namespace lost
