// One judged run: a sandbox and profile chosen from a seed, the program run in a child, and
// the verdicts of conservation and announcement.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/lost/announcements.h"
#include "tests/lost/conservation.h"
#include "tests/lost/program_run.h"
#include "tests/lost/random_profile.h"
#include "tests/lost/sandbox.h"

namespace lost {

// How the user answers: at random, or the same way every time (so that a second run, which may
// be asked fewer questions, decides as the first did).
enum class answering { random, always_yes, always_no };

struct run_choice {
    std::uint64_t seed = 0;
    bool rich = false;
    bool unprivileged = false;
    answering answers = answering::random;
    char clash_answer = 0;  // 'y', 'n' or 'c' for every clash; 0: at random
    // A plan folder on a second file system (a tmpfs; root only, in a private mount namespace):
    // 0 none, 1 the merge target "Tivalde/Sound Banks", 2 "Kelvor/Tivalde", 3 "Tivalde Beta/Summit".
    int second_file_system = 0;
    // Hostile environments too (see sandbox_options), and the sandbox on a file system of its own
    // where mounts can be made, so that nothing can reach a trash of the machine's own disks.
    bool hostile = false;
    bool own_file_system = false;
};

// Makes this process's mounts private, so that the runs may mount second file systems that no
// one else sees. False when that is not possible (not root).
bool private_mounts();

// Why a test that mounts file systems cannot run here (not root, no private mount namespace), or
// "" when it can.
std::string why_no_private_mounts();

// A sandbox on a file system of its own where mounts can be made, so that a kill leaves nothing
// on the machine's disks, with each folder of `second_file_systems` (below Documents) a second
// file system. "" when made, else why not (the test skips then).
std::string make_own_sandbox(std::mt19937_64& rng, const std::vector<std::string>& second_file_systems, sandbox& sb);

struct prepared {
    sandbox sb;
    profile_counts counts;
    world before;
    run_setup setup;
    std::string refusal;  // why the run must not happen (the layer would not stay in the sandbox)
    // How the layer resolved the folders, where it differs from what it should give; reported
    // with the run's problems.
    std::vector<std::string> folder_problems;
    bool every_clash_yes = false;  // the layer's clash questions are all answered Yes
};

// Builds the sandbox and the profile for the choice; the same choice builds the same world.
prepared prepare(const run_choice& choice);

struct judged {
    world after;
    run_record run;
    conservation_result kept;
    std::vector<std::string> problems;
    int databases_read = 0;  // real databases read back after the run
};

// Runs the program on the prepared world with `setup` and judges what it left, against
// `before` (the world before the first of a series of runs).
// `cleanup_may_fail` as for check_conservation.
judged run_and_judge(const prepared& p, const run_setup& setup, const world& before, bool clean,
                     bool cleanup_may_fail = false);

// The run after a faulted one, without faults: judged on its own against what the first run
// left (its lines, its changes, nothing lost), and with the first against the world before both
// (nothing lost over the two; `kept` holds this verdict).
judged run_repair(const prepared& p, const run_setup& setup, const world& first_after,
                  bool first_cleanup_may_fail = false);

// The items of before that a run moved or trashed, relative to the sandbox (the same seed builds
// the same world in another sandbox).
std::set<std::string> displaced(const conservation_result& kept, const sandbox& sb);

// The environment variable as a number, or `fallback`.
long env_number(const char* name, long fallback);
bool running_as_root();
// A seed for this test command: TIVALDE_LOST_SEED, or a fresh one.
std::uint64_t base_seed();

// The problems as one message, with what it takes to run the same case again.
std::string report(const run_choice& c, const prepared& p, const std::string& what,
                   const std::vector<std::string>& problems);

}  // namespace lost
