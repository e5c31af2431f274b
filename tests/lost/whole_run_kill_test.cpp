// Whole runs interrupted, then run again answered the same way. The profile has its new database
// folder and its new Sound Banks folder on a second file system, the first 0.9.4 beta's user
// database in WAL state or with a hot journal, and sound banks to carry across. The program is
// killed (as by SIGKILL or a power cut) before one of its file-system-changing system calls, or
// gets SIGINT, SIGTERM or SIGHUP there. Afterwards every file is whole in one place (where it
// was, its new place, or the trash under its info file), and every database is together with its
// journal, WAL and shared-memory file and reads back all its committed rows.
//
// By default every TIVALDE_LOST_STRIDE-th call (8) is a kill point; TIVALDE_LOST_STRIDE=1 sweeps
// them all.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "platform/win32_api.h"
#include "tests/lost/conservation.h"
#include "tests/lost/lost_harness.h"
#include "tests/lost/program_run.h"
#include "tests/lost/sqlite_databases.h"
#include "tests/support/test_files.h"

namespace lost {
namespace {

void write_bytes(const std::string& path, int size, unsigned seed) {
    std::string bytes = "whole run " + path.substr(path.rfind('/') + 1) + "\n";
    std::mt19937 rng(seed);
    while (static_cast<int>(bytes.size()) < size) bytes.push_back(static_cast<char>(rng() & 0xFF));
    write_file(path, bytes);
}

struct world_of_run {
    sandbox sb;
    std::vector<database_made> databases;
    world before;
    std::string skip;
    std::string failure;
};

world_of_run build(database_state state) {
    world_of_run w;
    std::mt19937_64 rng(11);
    w.skip = make_own_sandbox(rng, {"Tivalde/Sound Banks", "Tivalde/Summit Beta/Databases"}, w.sb);
    if (!w.skip.empty()) return w;
    if (!w.sb.documents_found || !w.sb.local_app_data_found || !w.sb.home_trash) {
        w.failure = "the sandbox's folders are not all resolvable: " + w.sb.how;
        return w;
    }
    const std::string d = w.sb.documents;
    write_bytes(d + "/Tivalde/Lark/Sound Banks/Kick.wav", 300000, 1);
    write_bytes(d + "/Tivalde/Lark/Sound Banks/Snare.wav", 5000, 2);
    write_bytes(d + "/Tivalde/Summit/Sound Banks/Pad.wav", 40000, 3);
    write_bytes(d + "/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json", 900, 4);
    write_bytes(d + "/Tivalde Beta/Summit/Cache/peaks.bin", 2000, 5);
    database_made db;
    db.path = d + "/Tivalde Beta/Summit/0.9/user-1.db";
    db.state = state;
    db.rows = 4;
    // A kept database of an old beta, whose live companions stay beside it.
    database_made kept;
    kept.path = d + "/Tivalde/Lark Beta/Database/history-1.db";
    kept.state = database_state::wal;
    kept.rows = 3;
    write_bytes(d + "/Tivalde/Lark Beta/Database/history-1.bak", 100, 6);
    if (!make_database(db, 0) || !make_database(kept, 1)) {
        w.failure = "cannot make the SQLite databases: they need /usr/bin/python3 with its sqlite3 module "
                    "(Debian python3) and the sqlite3 program (Debian sqlite3)";
        return w;
    }
    w.databases = {db, kept};
    w.before = observe(w.sb);
    return w;
}

// OK to the welcome box and Yes to every question, in the first run and in the one after it.
run_setup answered(const syscall_fault& fault = {}) {
    run_setup setup;
    setup.box_answers.push_back(IDOK);
    for (int i = 0; i < 40; ++i) setup.box_answers.push_back(IDYES);
    setup.no_disk_sync = true;
    setup.clock_stands = true;
    setup.fault = fault;
    setup.fault.counts = counted_calls::changes;
    return setup;
}

const char* state_name(database_state state) {
    return state == database_state::wal ? "WAL database" : "hot-journal database";
}

// What a finished cleanup has done: the unit's database at its new place, every bank moved.
void expect_finished(const world_of_run& w, const conservation_result& kept, std::vector<std::string>& problems) {
    const auto db = kept.placements.find(w.databases[0].path);
    if (db == kept.placements.end() || db->second.kind != placement_kind::moved)
        problems.push_back("the user database is not at its new place");
    for (const auto& [path, where] : kept.placements)
        if (path.find("/Sound Banks/") != std::string::npos && where.kind == placement_kind::in_place)
            problems.push_back("a sound bank stayed behind: " + path);
}

// The verdicts of a run that was allowed to finish (`exit_code` 0 with a summary, or 1 without),
// judged against the world before the first run. Only `after_a_kill` may the trash hold an info
// file whose item never arrived, or a copy stand half made or whole at both ends.
void judge(const world_of_run& w, const run_record& r, int exit_code, bool after_a_kill, const char* which,
           std::vector<std::string>& problems, conservation_result& kept) {
    if (!r.exited) problems.push_back(std::string(which) + ": the run did not end normally");
    if (r.exited && r.exit_code != exit_code)
        problems.push_back(std::string(which) + ": exit code " + std::to_string(r.exit_code));
    bool summary = false;
    summary_lines(r, summary);
    if (r.exited && summary != (exit_code == 0))
        problems.push_back(std::string(which) + (summary ? ": a summary was shown" : ": no summary was shown"));
    if (r.unexpected_box) problems.push_back(std::string(which) + ": a box beyond the answers");
    kept = check_conservation(w.sb, w.before, observe(w.sb), plan_moves(w.sb.bases()), !after_a_kill, after_a_kill);
    for (const std::string& p : kept.problems) problems.push_back(std::string(which) + ": " + p);
    int read = 0;
    for (const std::string& p : check_database_units(w.databases, w.before, kept, read))
        problems.push_back(std::string(which) + ": " + p);
}

// What stands in the user database's old and new folders, and in the new Sound Banks folder.
std::string unit_places(const world_of_run& w) {
    std::string text;
    const world now = observe(w.sb);
    for (const char* folder : {"/Tivalde Beta/Summit/0.9", "/Tivalde/Summit Beta/Databases/0.9", "/Tivalde/Sound Banks"}) {
        text += std::string(text.empty() ? "" : "; ") + "in " + (folder + 1) + ":";
        const std::string path = w.sb.documents + folder;
        for (const auto& [item, e] : now.items)
            if (parent_of(item) == path) text += " " + item.substr(path.size() + 1);
    }
    return text;
}

class WholeRunInterrupted : public ::testing::TestWithParam<database_state> {
protected:
    void SetUp() override {
        if (const std::string why = why_no_private_mounts(); !why.empty()) GTEST_SKIP() << why;
    }
    // The length of a whole run, in file-system-changing calls; 0 after a failure or where the
    // world cannot be made (`skip` says why).
    long clean_run_length(std::string& skip) {
        world_of_run w = build(GetParam());
        if (!w.skip.empty() || !w.failure.empty()) {
            remove_sandbox(w.sb);
            skip = w.skip;
            if (!w.failure.empty()) ADD_FAILURE() << w.failure;
            return 0;
        }
        const run_record r = run_program(w.sb, answered());
        std::vector<std::string> problems;
        conservation_result kept;
        judge(w, r, 0, false, "the whole run", problems, kept);
        expect_finished(w, kept, problems);
        for (const std::string& p : problems) ADD_FAILURE() << state_name(GetParam()) << ": " << p;
        remove_sandbox(w.sb);
        return problems.empty() ? r.layer_calls : 0;
    }
    static long stride() { return std::max(1L, env_number("TIVALDE_LOST_STRIDE", 8)); }
};

TEST_P(WholeRunInterrupted, KilledBeforeAChangeThenRunAgain) {
    std::string skip;
    const long calls = clean_run_length(skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    if (calls == 0) return;
    long kills = 0;
    for (long n = 1 + (GetParam() == database_state::wal ? 0 : stride() / 2); n <= calls; n += stride()) {
        world_of_run w = build(GetParam());
        ASSERT_TRUE(w.skip.empty() && w.failure.empty()) << w.skip << w.failure;
        syscall_fault kill;
        kill.nth = n;
        kill.abort_process = true;
        const run_record killed = run_program(w.sb, answered(kill));
        std::vector<std::string> problems;
        if (killed.exited || killed.signal != SIGABRT) problems.push_back("the run was not killed at that call");
        else ++kills;
        const conservation_result after_kill =
            check_conservation(w.sb, w.before, observe(w.sb), plan_moves(w.sb.bases()), false, true);
        for (const std::string& p : after_kill.problems) problems.push_back("after the kill: " + p);
        const std::string left = unit_places(w);
        conservation_result kept;
        const run_record again = run_program(w.sb, answered());
        judge(w, again, 0, true, "run again", problems, kept);
        expect_finished(w, kept, problems);
        if (!problems.empty()) {
            std::string text = std::string(state_name(GetParam())) + ": killed before change " + std::to_string(n) +
                               " of " + std::to_string(calls) + "; the kill left " + left +
                               "\n  the run after it said:\n" + again.out;
            for (const std::string& p : problems) text += "  - " + p + "\n";
            ADD_FAILURE() << text;
        }
        remove_sandbox(w.sb);
    }
    std::printf("%s: %ld file-system-changing calls, killed at %ld of them (stride %ld)\n", state_name(GetParam()),
                calls, kills, stride());
}

// A caught signal ends the run at its next safe point: exit code 1, no summary, nothing split
// or half made; the next run completes the cleanup.
TEST_P(WholeRunInterrupted, SignalledAtAChangeThenRunAgain) {
    std::string skip;
    const long calls = clean_run_length(skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    if (calls == 0) return;
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    long sent = 0;
    for (long n = 1, i = 0; n <= calls; n += stride(), ++i) {
        const int sig = signals[static_cast<std::size_t>(i) % std::size(signals)];
        world_of_run w = build(GetParam());
        ASSERT_TRUE(w.skip.empty() && w.failure.empty()) << w.skip << w.failure;
        syscall_fault signal_there;
        signal_there.nth = n;
        signal_there.raise_signal = sig;
        std::vector<std::string> problems;
        conservation_result kept;
        judge(w, run_program(w.sb, answered(signal_there)), 1, false, "the signalled run", problems, kept);
        judge(w, run_program(w.sb, answered()), 0, false, "run again", problems, kept);
        expect_finished(w, kept, problems);
        ++sent;
        if (!problems.empty()) {
            std::string text = std::string(state_name(GetParam())) + ": " + strsignal(sig) + " at change " +
                               std::to_string(n) + " of " + std::to_string(calls) + "\n";
            for (const std::string& p : problems) text += "  - " + p + "\n";
            ADD_FAILURE() << text;
        }
        remove_sandbox(w.sb);
    }
    std::printf("%s: %ld file-system-changing calls, a signal at %ld of them (stride %ld)\n", state_name(GetParam()),
                calls, sent, stride());
}

INSTANTIATE_TEST_SUITE_P(Databases, WholeRunInterrupted,
                         ::testing::Values(database_state::wal, database_state::hot_journal),
                         [](const ::testing::TestParamInfo<database_state>& param) {
                             return std::string(param.param == database_state::wal ? "Wal" : "HotJournal");
                         });

}  // namespace
}  // namespace lost
