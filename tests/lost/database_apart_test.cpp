// The first beta's user database with committed rows only in its write-ahead log, or with a hot
// journal, and every system call (or every platform call) failing from the N-th on, for each N
// of the run. Between the
// move of its log or journal and its own, the unit stands apart: the companion at the new place,
// the database at the old, and with every call failing nothing can bring the companion back. No
// row is lost for that: the database read with its companions from where they are gives every
// committed row, and the next run, without faults, puts them back together at the new place,
// where the database reads back whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/win32_api.h"
#include "tests/lost/conservation.h"
#include "tests/lost/lost_harness.h"
#include "tests/lost/program_run.h"
#include "tests/lost/sqlite_databases.h"

namespace lost {
namespace {

constexpr char old_place[] = "/Tivalde Beta/Summit/0.9/user-1.db";
constexpr char new_place[] = "/Tivalde/Summit Beta/Databases/0.9/user-1.db";

void make_folders(const std::string& folder) {
    for (std::size_t at = 1; (at = folder.find('/', at)) != std::string::npos; ++at)
        ::mkdir(folder.substr(0, at).c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
}

void write_bytes(const std::string& path, std::size_t size, char fill) {
    make_folders(parent_of(path));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const std::string bytes(size, fill);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

struct shape {
    const char* what;
    database_state state;
    // Lone companions already at the new place, each with its size (as an earlier run that
    // ended part way left them, or someone else's).
    std::vector<std::pair<const char*, std::size_t>> at_new_place;
};

struct world_made {
    sandbox sb;
    std::vector<database_made> databases;
    world before;
};

world_made make_world(const shape& s) {
    world_made w;
    std::mt19937_64 rng(31);
    sandbox_options options;
    options.own_file_system = running_as_root() && private_mounts();
    w.sb = make_sandbox(rng, options);
    if (w.sb.root.empty()) return w;
    database_made db;
    db.path = w.sb.documents + old_place;
    db.state = s.state;
    db.rows = s.state == database_state::wal ? 100 : 50;
    make_folders(parent_of(db.path));
    if (!make_database(db, 0)) {
        remove_sandbox(w.sb);
        w.sb.root.clear();
        return w;
    }
    w.databases.push_back(db);
    for (const auto& [suffix, size] : s.at_new_place) write_bytes(w.sb.documents + new_place + suffix, size, 'x');
    w.before = observe(w.sb);
    return w;
}

run_setup answered() {
    run_setup setup;
    setup.box_answers.push_back(IDOK);
    for (int i = 0; i < 10; ++i) setup.box_answers.push_back(IDYES);
    for (int i = 0; i < 10; ++i) setup.terminal_lines += "y\n";
    setup.no_disk_sync = true;
    setup.clock_stands = true;
    return setup;
}

TEST(DatabaseApart, EverySystemCallFailingFromTheNthOnKeepsTheCommittedRows) {
    const shape shapes[] = {
        {"rows in the log, nothing at the new place", database_state::wal, {}},
        {"rows in the log, a lone journal and log at the new place", database_state::wal,
         {{"-journal", 1071}, {"-wal", 1140}}},
        {"a hot journal, nothing at the new place", database_state::hot_journal, {}},
    };
    for (const bool platform : {false, true}) {
      for (const shape& s : shapes) {
        const std::string kind = platform ? "platform call" : "system call";
        SCOPED_TRACE(kind + "s failing, " + s.what);
        long calls = 0;
        {
            world_made w = make_world(s);
            ASSERT_FALSE(w.sb.root.empty()) << "no sandbox or no database";
            const run_record clean = run_program(w.sb, answered());
            calls = platform ? clean.platform_calls : clean.layer_calls;
            remove_sandbox(w.sb);
        }
        ASSERT_GT(calls, 0);
        int apart = 0;  // runs that left the database and its log or journal at two places
        for (long n = 1; n <= calls; ++n) {
            SCOPED_TRACE(kind + " " + std::to_string(n) + " and every later one fail");
            world_made w = make_world(s);
            ASSERT_FALSE(w.sb.root.empty());
            run_setup faulted = answered();
            if (platform) {
                faulted.fail_from_call = static_cast<int>(n);
            } else {
                faulted.fault.nth = n;
                faulted.fault.onwards = true;
                faulted.fault.error = EIO;
            }
            const run_record r1 = run_program(w.sb, faulted);
            EXPECT_TRUE(r1.exited) << r1.err;
            const world after1 = observe(w.sb);
            const conservation_result kept1 =
                check_conservation(w.sb, w.before, after1, plan_moves(w.sb.bases()), false, true);
            for (const std::string& p : kept1.problems) ADD_FAILURE() << "faulted run: " << p;
            int read = 0;
            for (const std::string& p : check_databases(w.databases, kept1, read, true))
                ADD_FAILURE() << "faulted run: " << p;
            EXPECT_EQ(read, 1);
            const auto db = kept1.placements.find(w.databases[0].path);
            bool left_apart = false;
            for (const char* suffix : {"-wal", "-journal"}) {
                const auto companion = kept1.placements.find(w.databases[0].path + suffix);
                left_apart = left_apart || (companion != kept1.placements.end() && db != kept1.placements.end() &&
                                            companion->second.at != db->second.at + suffix);
            }
            if (left_apart) ++apart;

            const run_record r2 = run_program(w.sb, answered());
            EXPECT_TRUE(r2.exited && r2.exit_code == 0) << r2.err;
            const world after2 = observe(w.sb);
            const conservation_result kept2 =
                check_conservation(w.sb, w.before, after2, plan_moves(w.sb.bases()), false, true);
            for (const std::string& p : kept2.problems) ADD_FAILURE() << "over both runs: " << p;
            read = 0;
            // Together again: read strictly, with the companions beside the database.
            for (const std::string& p : check_databases(w.databases, kept2, read))
                ADD_FAILURE() << "over both runs: " << p;
            EXPECT_EQ(read, 1);
            const auto moved = kept2.placements.find(w.databases[0].path);
            ASSERT_NE(moved, kept2.placements.end());
            EXPECT_EQ(moved->second.at, w.sb.documents + new_place);
            remove_sandbox(w.sb);
        }
        // The fixture shows the case only if some run left the unit apart.
        EXPECT_GT(apart, 0);
        std::printf("%ss from the N-th on, %s: %ld calls swept, %d runs left the database apart from a companion\n",
                    kind.c_str(), s.what, calls, apart);
      }
    }
}

}  // namespace
}  // namespace lost
