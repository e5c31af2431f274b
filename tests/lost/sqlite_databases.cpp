#include "tests/lost/sqlite_databases.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace lost {
namespace {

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
    for i in range(400):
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
    return std::filesystem::copy_file(from, to, ec) && !ec;
}

bool is_file(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads the database at `at` from a copy (opening it rolls back a hot journal or takes in the
// log, which must not change what the run left); "" when all rows read back.
std::string read_back(const database_made& db, const std::string& at) {
    const std::string program = sqlite_program();
    if (program.empty()) return "the sqlite3 program is missing (scripts/install-deps.sh installs it)";
    std::string scratch = (std::filesystem::temp_directory_path() / "tivalde-lost-db-XXXXXX").string();
    if (!::mkdtemp(scratch.data())) return "no scratch folder for reading " + at;
    std::string problem;
    if (!copy_file(at, scratch + "/check.db")) problem = "cannot copy " + at;
    for (const char* suffix : {"-wal", "-journal"})
        if (problem.empty() && is_file(at + suffix) && !copy_file(at + suffix, scratch + "/check.db" + suffix))
            problem = std::string("cannot copy ") + at + suffix;
    if (problem.empty()) {
        const tool_result r = run_tool({program, "-batch", scratch + "/check.db",
                                        "SELECT count(*) || ' rows, ' || total(length(v)) || ' bytes' FROM t;"});
        const std::string want = std::to_string(db.rows) + " rows, " + std::to_string(db.rows * 100) + ".0 bytes\n";
        if (!r.ran) problem = "cannot run " + program;
        else if (r.out != want)
            problem = "the database " + at + " (" + (db.state == database_state::wal ? "rows in its WAL" : "with a hot journal") +
                      ") reads back \"" + r.out.substr(0, r.out.find_last_not_of('\n') + 1) + "\", not the " +
                      std::to_string(db.rows) + " committed rows";
    }
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return problem;
}

}  // namespace

bool make_database(const std::string& path, database_state state, int rows) {
    if (::access(python, X_OK) != 0) return false;
    const tool_result r = run_tool({python, "-c", make_script, path, state == database_state::wal ? "wal" : "journal",
                                    std::to_string(rows)});
    return r.ran && r.code == 0 && is_file(path);
}

std::vector<std::string> check_databases(const std::vector<database_made>& made, const conservation_result& kept,
                                         int& read) {
    std::vector<std::string> problems;
    for (const database_made& db : made) {
        const auto it = kept.placements.find(db.path);
        if (it == kept.placements.end() || it->second.kind == placement_kind::trashed) continue;
        const std::string problem = read_back(db, it->second.at);
        ++read;
        if (!problem.empty()) problems.push_back(problem);
    }
    return problems;
}

}  // namespace lost
