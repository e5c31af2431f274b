// Random profiles, random answers, the whole program through the POSIX layer: nothing is lost,
// and the run says what it did. TIVALDE_LOST_RUNS sets the number of runs (for a soak),
// TIVALDE_LOST_SEED the first seed (each run uses the next one), TIVALDE_LOST_KEEP=1 keeps the
// sandbox of a failing run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "tests/lost/lost_harness.h"
#include "tests/lost/refused_run.h"
#include "tests/lost/trash_tools.h"

namespace lost {
namespace {

bool utf8_valid(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
        if (extra == 9 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        i += extra + 1;
    }
    return true;
}

constexpr long default_runs = 150;
constexpr std::uint64_t restore_sample = 10;  // every tenth seed is restored with the desktop's tools

run_choice choose(std::uint64_t seed) {
    std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ULL);
    run_choice c;
    c.seed = seed;
    c.rich = std::uniform_int_distribution<int>(0, 99)(rng) < 25;
    c.unprivileged = running_as_root() && std::uniform_int_distribution<int>(0, 99)(rng) < 25;
    c.hostile = true;
    c.own_file_system = true;
    // Some users answer every clash Yes: their merges must then leave nothing behind.
    if (std::uniform_int_distribution<int>(0, 99)(rng) < 25) c.clash_answer = 'y';
    if (private_mounts() && std::uniform_int_distribution<int>(0, 99)(rng) < 15)
        c.second_file_system = std::uniform_int_distribution<int>(1, 3)(rng);
    return c;
}

TEST(NothingLost, RandomProfilesAnswersAndClashes) {
    const long runs = env_number("TIVALDE_LOST_RUNS", default_runs);
    const std::uint64_t first = base_seed();
    const bool keep = env_number("TIVALDE_LOST_KEEP", 0) != 0;
    long files = 0, trashed = 0, moved = 0, restored_total = 0, failing = 0;
    long databases = 0, databases_read = 0, raw_names_trashed = 0, hostile = 0;
    for (long i = 0; i < runs; ++i) {
        const run_choice c = choose(first + static_cast<std::uint64_t>(i));
        prepared p = prepare(c);
        if (refused(c, p)) continue;
        files += p.counts.files + p.counts.links;
        databases += static_cast<long>(p.counts.databases.size());
        hostile += p.sb.hostile_environment;
        judged j = run_and_judge(p, p.setup, p.before, true);
        databases_read += j.databases_read;
        // The desktop's tools need the home trash, and a home to find it from.
        if (c.seed % restore_sample == 0 && j.problems.empty() && p.sb.home_trash && std::getenv("HOME")) {
            int restored = 0;
            const restore_tool tool =
                (c.seed / restore_sample) % 2 == 0 ? restore_tool::trash_cli : restore_tool::gio;
            const std::vector<std::string> back =
                restore_and_compare(p.sb, p.before, j.after, j.kept, tool, tool == restore_tool::gio ? 100 : 6, restored);
            j.problems.insert(j.problems.end(), back.begin(), back.end());
            restored_total += restored;
        }
        for (const auto& [path, where] : j.kept.placements) {
            if (where.kind == placement_kind::trashed) ++trashed;
            // A long name that is not UTF-8, gone to the trash (the old file of a clash answered Yes).
            if (where.kind == placement_kind::trashed && name_of(path).size() >= 246 && !utf8_valid(name_of(path)))
                ++raw_names_trashed;
            if (where.kind == placement_kind::moved) ++moved;
        }
        if (!j.problems.empty()) {
            ++failing;
            ADD_FAILURE() << report(c, p, "run " + std::to_string(i), j.problems);
            if (keep) continue;
        }
        remove_sandbox(p.sb);
    }
    // Enough runs always hold databases to read back; none means the tools to make them are missing.
    if (runs >= 20) {
        EXPECT_GT(databases, 0) << "no real database could be made: /usr/bin/python3 with its sqlite3 module is "
                                   "needed (scripts/install-deps.sh)";
        EXPECT_GT(databases_read, 0) << "no database was left to read back";
    }
    std::printf("%ld runs from seed %llu (%ld in a hostile environment): %ld files and links, %ld items trashed "
                "(%ld with long names that are not UTF-8), %ld moved, %ld trash entries restored by the tools; "
                "%ld real databases, %ld read back after their runs; %ld runs failing\n",
                runs, static_cast<unsigned long long>(first), hostile, files, trashed, raw_names_trashed, moved,
                restored_total, databases, databases_read, failing);
}

}  // namespace
}  // namespace lost
