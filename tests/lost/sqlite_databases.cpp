#include "tests/lost/sqlite_databases.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/support/temp_folder.h"

namespace lost {
namespace {

constexpr char scratch_prefix[] = "tivalde-lost-db-";
constexpr const char* companions[] = {"-wal", "-shm", "-journal"};

// Debian's sqlite3 module belongs to this interpreter, which need not be the first on PATH.
constexpr char python[] = "/usr/bin/python3";

// Rows of 100 random bytes, committed. For a WAL database the log is never checkpointed and the
// writer ends without closing, so the rows exist only in "-wal". For a hot journal, a second
// transaction spills changed pages into the database file (a cache of ten pages) and the writer
// dies before it commits, leaving "-journal" that must roll those pages back.
constexpr char make_script[] = R"py(import os, sqlite3, sys
path, kind, rows = sys.argv[1], sys.argv[2], int(sys.argv[3])
con = sqlite3.connect(path, isolation_level=None)
con.execute("PRAGMA journal_mode=" + ("WAL" if kind == "wal" else "DELETE"))
if kind == "wal":
    con.execute("PRAGMA wal_autocheckpoint=0")
con.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB)")
con.execute("BEGIN")
for i in range(rows):
    con.execute("INSERT INTO t(v) VALUES (?)", (os.urandom(100),))
con.execute("COMMIT")
if kind == "journal":
    con.execute("PRAGMA cache_size=10")
    con.execute("BEGIN")
    for i in range(30):
        con.execute("INSERT INTO t(v) VALUES (?)", (os.urandom(900),))
    con.execute("UPDATE t SET v = zeroblob(50) WHERE id <= ?", (rows,))
os._exit(0)
)py";

struct tool_result {
    bool ran = false;
    int code = -1;
    std::string out;  // standard output and error together
};

tool_result run_tool(const std::vector<std::string>& argv) {
    tool_result r;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return r;
    r.ran = WIFEXITED(status) && WEXITSTATUS(status) != 127;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string sqlite_program() {
    for (const char* p : {"/usr/bin/sqlite3", "/usr/local/bin/sqlite3"})
        if (::access(p, X_OK) == 0) return p;
    return "";
}

bool copy_file(const std::string& from, const std::string& to) {
    std::error_code ec;
    return std::filesystem::copy_file(from, to, ec) && !ec;  // never over an existing file
}

bool is_file(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string bytes_of(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

// The files SQLite reads for a database: the database itself ("") and its log and journal, each
// where it is; one missing is read as absent.
using database_files = std::map<std::string, std::string>;

database_files beside(const std::string& at) { return {{"", at}, {"-wal", at + "-wal"}, {"-journal", at + "-journal"}}; }

// The files are there exactly as beside `other`, each present or absent alike and with the same
// bytes.
bool same_files(const database_files& files, const std::string& other) {
    for (const auto& [suffix, path] : files) {
        const bool here = is_file(path);
        if (here != is_file(other + suffix)) return false;
        if (here && bytes_of(path) != bytes_of(other + suffix)) return false;
    }
    return true;
}

// Reads the database from copies of its files, put side by side (opening it rolls back a hot
// journal or takes in the log, which must not change what the run left); "" when all rows read
// back.
std::string read_back(const database_made& db, const database_files& files) {
    const std::string& at = files.at("");
    const std::string program = sqlite_program();
    if (program.empty()) return "the sqlite3 program is missing (scripts/install-deps.sh installs it)";
    const std::string scratch = make_temp_folder(std::filesystem::temp_directory_path(), scratch_prefix).string();
    if (scratch.empty()) return "no scratch folder for reading " + at;
    std::string problem;
    if (!copy_file(at, scratch + "/check.db")) problem = "cannot copy " + at;
    for (const auto& [suffix, path] : files)
        if (problem.empty() && !suffix.empty() && is_file(path) && !copy_file(path, scratch + "/check.db" + suffix))
            problem = "cannot copy " + path;
    if (problem.empty()) {
        const tool_result r = run_tool({program, "-batch", scratch + "/check.db",
                                        "SELECT count(*) || ' rows, ' || total(length(v)) || ' bytes' FROM t;"});
        const std::string want = std::to_string(db.rows) + " rows, " + std::to_string(db.rows * 100) + ".0 bytes\n";
        std::string apart;
        for (const auto& [suffix, path] : files)
            if (!suffix.empty() && path != at + suffix) apart += ", its " + suffix + " at " + path;
        if (!r.ran) problem = "cannot run " + program;
        else if (r.out != want)
            problem = "the database " + at + apart + " (" + (db.state == database_state::wal ? "rows in its WAL" : "with a hot journal") +
                      ") reads back \"" + r.out.substr(0, r.out.find_last_not_of('\n') + 1) + "\", not the " +
                      std::to_string(db.rows) + " committed rows";
    }
    remove_temp_folder(scratch, std::filesystem::temp_directory_path(), scratch_prefix);
    return problem;
}

// A database whose files are, byte for byte, those it was made from reads back as they do, which
// was read once; only one that changed is read itself.
std::string read_verdict(const database_made& db, const database_files& files) {
    if (!same_files(files, db.made_from)) return read_back(db, files);
    static std::map<std::string, std::string> verdicts;
    if (!verdicts.count(db.made_from)) verdicts[db.made_from] = read_back(db, beside(db.made_from));
    return verdicts[db.made_from];
}

struct template_pool {
    std::string folder;
    std::map<std::string, std::string> made;  // by kind, rows and variant: the database's path

    // The database of that kind, made on first use; empty when it cannot be made.
    std::string get(database_state state, int rows, int variant) {
        const std::string kind = state == database_state::wal ? "wal" : "journal";
        const std::string key = kind + "-" + std::to_string(rows) + "-" + std::to_string(variant);
        if (const auto it = made.find(key); it != made.end()) return it->second;
        if (folder.empty()) {
            folder = make_temp_folder(std::filesystem::temp_directory_path(), scratch_prefix).string();
            if (folder.empty()) return "";
        }
        const std::string path = folder + "/" + key + ".db";
        const tool_result r = run_tool({python, "-c", make_script, path, kind, std::to_string(rows)});
        const bool ok = r.ran && r.code == 0 && is_file(path);
        return made[key] = ok ? path : "";
    }

    ~template_pool() {
        if (!folder.empty()) remove_temp_folder(folder, std::filesystem::temp_directory_path(), scratch_prefix);
    }
};

}  // namespace

bool make_database(database_made& db, int variant) {
    // Python takes a while to start, and a sweep builds the same profile hundreds of times: each
    // distinct database is made once per process and copied into place, its companions with it.
    static template_pool pool;
    db.made_from = pool.get(db.state, db.rows, variant);
    if (db.made_from.empty() || !copy_file(db.made_from, db.path)) return false;
    for (const char* suffix : companions)
        if (is_file(db.made_from + suffix) && !copy_file(db.made_from + suffix, db.path + suffix)) return false;
    return true;
}

std::vector<std::string> check_database_units(const std::vector<database_made>& made, const world& before,
                                              const conservation_result& kept, int& read) {
    std::vector<std::string> problems;
    for (const database_made& db : made) {
        const auto it = kept.placements.find(db.path);
        if (it == kept.placements.end()) continue;  // conservation speaks of a lost database
        const std::string& at = it->second.at;
        bool together = true;
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            if (!before.items.count(db.path + suffix)) continue;
            // A companion whole at two places after a kill is with its database if one of them is.
            const auto places = kept.alternatives.find(db.path + suffix);
            if (places == kept.alternatives.end() ||
                std::any_of(places->second.begin(), places->second.end(),
                            [&](const placement& p) { return p.at == at + suffix; }))
                continue;
            problems.push_back(std::string("the database ") + db.path + " is at " + at + ", its " + suffix +
                               " at " + places->second.front().at);
            together = false;
        }
        if (!together) continue;
        ++read;
        const std::string problem = read_verdict(db, beside(at));
        if (!problem.empty()) problems.push_back(problem);
    }
    return problems;
}

std::vector<std::string> check_databases(const std::vector<database_made>& made, const conservation_result& kept,
                                         int& read, bool apart_may_remain) {
    std::vector<std::string> problems;
    for (const database_made& db : made) {
        const auto it = kept.placements.find(db.path);
        if (it == kept.placements.end() || it->second.kind == placement_kind::trashed) continue;
        database_files files = beside(it->second.at);
        // Still at its old place, with a companion that its move already took to the new one.
        if (apart_may_remain && it->second.kind == placement_kind::in_place)
            for (auto& [suffix, path] : files) {
                const auto companion = kept.placements.find(db.path + suffix);
                if (!suffix.empty() && companion != kept.placements.end() &&
                    companion->second.kind == placement_kind::moved)
                    path = companion->second.at;
            }
        const std::string problem = read_verdict(db, files);
        ++read;
        if (!problem.empty()) problems.push_back(problem);
    }
    return problems;
}

}  // namespace lost
