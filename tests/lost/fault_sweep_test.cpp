// Faults swept, not picked: for rich profiles, the 1st, 2nd, 3rd ... platform call of the run
// fails (once alone, once with every later call), until a run completes untouched; the same for
// the system calls inside the POSIX layer (EXDEV, EACCES, ENOSPC, EROFS, EIO, and EINVAL and
// ENOSYS, which are what a file system or kernel without a feature answers); and clashes
// answered No or Cancel. After each: nothing lost, no item in the trash without its info file,
// and a second run without faults finishes the job, still losing nothing.
//
// TIVALDE_LOST_SEED picks the profiles, TIVALDE_LOST_PROFILES how many (default 2),
// TIVALDE_LOST_BUDGET how many calls the system-call sweep fails per profile (default 400, in
// even steps over the run), and TIVALDE_LOST_STRIDE=1 sweeps every call instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tests/lost/lost_harness.h"
#include "tests/lost/refused_run.h"

namespace lost {
namespace {

constexpr int sweep_errors[] = {EXDEV, EACCES, ENOSPC, EROFS, EIO, EINVAL, ENOSYS};
constexpr long default_system_call_budget = 400;

struct reference {
    int platform_calls = 0;
    long layer_calls = 0;
    long renames = 0;
    std::string out;
    int exit_code = -1;
    std::string boxes;  // every box the run showed, its type and text
    std::set<std::string> displaced;
    int clashes = 0;  // clash boxes the layer drew on its terminal
};

struct totals {
    long runs = 0;
    long faults = 0;
    long files = 0;
    long info_without_item = 0;   // left by a faulted run
    long info_still_orphan = 0;   // still there after the repair run
    long partial_copies = 0;      // half-made copies left by a faulted run
    long duplicates = 0;          // files left whole at both ends by a faulted run
    long differed = 0;            // faulted runs that went otherwise than the clean one
};

// Even profiles answer Yes (keep the old data, merge the Sound Banks) with the merge target on a
// second file system, so that merges copy; odd ones answer No (the old data goes) with
// "Kelvor/Tivalde" on a second file system, so that it goes to a top-folder trash. Without
// root, everything stays on one file system.
run_choice rich_profile(std::uint64_t seed, int k) {
    run_choice c;
    c.seed = seed;
    c.rich = true;
    c.answers = k % 2 == 0 ? answering::always_yes : answering::always_no;
    c.clash_answer = 'y';
    c.own_file_system = true;
    if (private_mounts()) c.second_file_system = k % 2 == 0 ? 1 : 2;
    return c;
}

std::vector<run_choice> profiles() {
    const std::uint64_t first = base_seed();
    std::vector<run_choice> out;
    const long n = env_number("TIVALDE_LOST_PROFILES", 2);
    for (long k = 0; k < n; ++k) out.push_back(rich_profile(first + static_cast<std::uint64_t>(k), static_cast<int>(k)));
    return out;
}

std::string without_root(std::string text, const sandbox& sb) {
    for (std::size_t at; (at = text.find(sb.root)) != std::string::npos;) text.replace(at, sb.root.size(), "<root>");
    return text;
}

// The lines with the sandbox's own folder taken out, so that runs in two sandboxes compare.
std::string lines_of(const judged& j, const sandbox& sb) { return without_root(j.run.out, sb); }

std::string boxes_of(const judged& j, const sandbox& sb) {
    std::string all;
    for (const shown_box& b : j.run.boxes) all += std::to_string(b.type) + ": " + b.text + "\n";
    return without_root(all, sb);
}

bool keep_failures() { return env_number("TIVALDE_LOST_KEEP", 0) != 0; }

// The clean run of a profile, which the faulted ones are measured against.
reference clean_reference(const run_choice& c) {
    reference ref;
    prepared p = prepare(c);
    if (refused(c, p)) return ref;
    run_setup setup = p.setup;
    setup.no_disk_sync = true;
    setup.clock_stands = true;
    judged j = run_and_judge(p, setup, p.before, true);
    if (!j.problems.empty()) ADD_FAILURE() << report(c, p, "the clean run", j.problems);
    ref.platform_calls = j.run.platform_calls;
    ref.layer_calls = j.run.layer_calls;
    ref.out = lines_of(j, p.sb);
    ref.exit_code = j.run.exited ? j.run.exit_code : -1;
    ref.boxes = boxes_of(j, p.sb);
    // What stood in the way at a move target went to the trash only because a clash there was
    // answered Yes while the file to move in still existed; a repair run may not meet that clash.
    for (const std::string& rel : displaced(j.kept, p.sb)) {
        bool in_the_way = false;
        for (const move_rule& m : plan_moves(p.sb.bases()))
            in_the_way = in_the_way || is_at_or_below(p.sb.root + "/" + rel, m.target);
        if (!in_the_way) ref.displaced.insert(rel);
    }
    for (std::size_t at = 0; (at = j.run.terminal.find("already holds a file named", at)) != std::string::npos; ++at)
        ++ref.clashes;
    // The renames alone, for the sweep that fails only them.
    run_setup count = setup;
    count.fault.counts = counted_calls::renames;
    prepared again = prepare(c);
    ref.renames = run_program(again.sb, count).layer_calls;
    remove_sandbox(again.sb);
    remove_sandbox(p.sb);
    return ref;
}

struct injection {
    std::set<int> fail_calls;
    int fail_from_call = 0;
    syscall_fault fault;
    std::string terminal_lines;  // replaces the clash answers of the first run when set
    std::string what;
};

// How a run differs from the clean one: the first line that differs, the first item placed
// otherwise, its boxes or its exit code; empty when it went exactly as the clean one.
std::string difference(const judged& j, const sandbox& sb, const std::set<std::string>& moved, const reference& ref) {
    const std::string lines = lines_of(j, sb);
    if (lines != ref.out) {
        std::size_t at = 0;
        while (at < lines.size() && at < ref.out.size() && lines[at] == ref.out[at]) ++at;
        const std::size_t from = ref.out.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t start = from == std::string::npos ? 0 : from + 1;
        return "lines differ from: \"" + lines.substr(start, 160) + "\" (clean: \"" + ref.out.substr(start, 160) + "\")";
    }
    for (const std::string& rel : moved)
        if (!ref.displaced.count(rel)) return "moved or trashed, unlike the clean run: " + rel;
    for (const std::string& rel : ref.displaced)
        if (!moved.count(rel)) return "left in place, unlike the clean run: " + rel;
    if (boxes_of(j, sb) != ref.boxes) return "the boxes differ from the clean run's";
    const int code = j.run.exited ? j.run.exit_code : -1;
    if (code != ref.exit_code)
        return "exit code " + std::to_string(code) + ", the clean run's " + std::to_string(ref.exit_code);
    return "";
}

// One faulted run and the repair run after it. Returns how the faulted run differs from the
// clean one (empty when the fault never fired).
std::string faulted_then_repaired(const run_choice& c, const injection& f, const reference& ref, totals& t) {
    prepared p = prepare(c);
    if (!p.refusal.empty()) {
        ADD_FAILURE() << report(c, p, f.what, {p.refusal});
        remove_sandbox(p.sb);
        return "";
    }
    run_setup first = p.setup;
    first.no_disk_sync = true;
    first.clock_stands = true;
    first.fail_calls = f.fail_calls;
    first.fail_from_call = f.fail_from_call;
    first.fault = f.fault;
    if (!f.terminal_lines.empty()) first.terminal_lines = f.terminal_lines;
    // Failing every call from some point on stops the layer's own clean-up too.
    const bool cleanup_may_fail = f.fault.onwards;
    judged j1 = run_and_judge(p, first, p.before, false, cleanup_may_fail);
    std::set<std::string> moved;  // as displaced() counts it, without what stood in a merge's way
    for (const std::string& rel : displaced(j1.kept, p.sb)) {
        bool in_the_way = false;
        for (const move_rule& m : plan_moves(p.sb.bases()))
            in_the_way = in_the_way || is_at_or_below(p.sb.root + "/" + rel, m.target);
        if (!in_the_way) moved.insert(rel);
    }
    const std::string differs = difference(j1, p.sb, moved, ref);

    run_setup second = p.setup;
    second.no_disk_sync = true;
    second.clock_stands = true;
    judged j2 = run_repair(p, second, j1.after, cleanup_may_fail);
    std::vector<std::string> problems;
    for (const std::string& problem : j1.problems) problems.push_back("faulted run: " + problem);
    for (const std::string& problem : j2.problems) problems.push_back("repair run: " + problem);
    const std::set<std::string> done = displaced(j2.kept, p.sb);
    for (const std::string& rel : ref.displaced)
        if (!done.count(rel)) problems.push_back("the repair run left in place what a clean run moves or trashes: " + rel);

    ++t.faults;
    if (!differs.empty()) ++t.differed;
    t.runs += 2;
    t.files += p.counts.files + p.counts.links;
    t.info_without_item += static_cast<long>(j1.kept.info_without_item.size());
    t.info_still_orphan += static_cast<long>(j2.kept.info_without_item.size());
    t.partial_copies += j1.kept.partial_copies;
    t.duplicates += j1.kept.duplicates;
    if (!problems.empty()) ADD_FAILURE() << report(c, p, f.what, problems);
    if (problems.empty() || !keep_failures()) remove_sandbox(p.sb);
    return differs;
}

void print(const char* sweep, const totals& t) {
    std::printf("%s: %ld faults injected, %ld of them changed the run, %ld runs, %ld files and links "
                "checked; info files whose item never arrived: %ld after the faulted runs, %ld after the "
                "repair runs; half-made copies left: %ld; files whole at both ends: %ld\n",
                sweep, t.faults, t.differed, t.runs, t.files, t.info_without_item, t.info_still_orphan,
                t.partial_copies, t.duplicates);
}

// A sweep whose faults never reach the program proves nothing: at least one faulted run must
// have gone otherwise than the clean run of its profile.
void expect_faults_hit(const char* sweep, const totals& t) {
    EXPECT_GT(t.differed, 0) << sweep << ": none of the " << t.faults
                             << " faulted runs differed from the clean run (lines, tree, trash, result); "
                                "the injection never fired";
}

// Which calls a sweep's fault hits: the N-th alone, or the N-th and every one after it.
enum class fault_span { nth_alone, nth_onwards };

void sweep_platform_calls(fault_span span) {
    const bool onwards = span == fault_span::nth_onwards;
    totals t;
    for (const run_choice& c : profiles()) {
        const reference ref = clean_reference(c);
        // Past the last call the fault never fires: that run must be the clean one.
        for (int n = 1; n <= ref.platform_calls + 1; ++n) {
            injection f;
            if (onwards) f.fail_from_call = n;
            else f.fail_calls = {n};
            f.what = std::string("platform call ") + std::to_string(n) + (onwards ? " and every later one" : "") +
                     " fails";
            const std::string differs = faulted_then_repaired(c, f, ref, t);
            if (n == ref.platform_calls + 1 && !differs.empty())
                ADD_FAILURE() << "seed " << c.seed << ": a fault past the last platform call changed the run: " << differs;
        }
    }
    const char* sweep = onwards ? "platform calls, from the N-th on" : "platform calls, the N-th alone";
    print(sweep, t);
    expect_faults_hit(sweep, t);
}

// What a failed rename answers in the rename sweeps.
enum class rename_answer {
    across,   // EXDEV, as between two file systems
    missing,  // EINVAL or ENOSYS, as where a rename cannot refuse to replace
};

// `counts` is every_call or renames: a rename fails as `answer` says.
void sweep_system_calls(fault_span span, counted_calls counts, rename_answer answer = rename_answer::across) {
    const bool onwards = span == fault_span::nth_onwards;
    const bool only_renames = counts == counted_calls::renames;
    const bool missing = answer == rename_answer::missing;
    totals t;
    for (const run_choice& c : profiles()) {
        const reference ref = clean_reference(c);
        const long calls = only_renames ? ref.renames : ref.layer_calls;
        const long budget = std::max(1L, env_number("TIVALDE_LOST_BUDGET", default_system_call_budget));
        const long stride = only_renames ? 1 : env_number("TIVALDE_LOST_STRIDE", std::max(1L, (calls + budget - 1) / budget));
        // A phase from the seed, so that successive test commands cover other calls.
        for (long n = 1 + static_cast<long>(c.seed % static_cast<std::uint64_t>(stride)); n <= calls + stride; n += stride) {
            injection f;
            f.fault.nth = n;
            f.fault.onwards = onwards;
            f.fault.counts = counts;
            f.fault.error = !only_renames ? sweep_errors[n % std::size(sweep_errors)]
                            : missing         ? (n % 2 ? EINVAL : ENOSYS)
                                              : EXDEV;
            f.what = std::string(only_renames ? "rename " : "system call ") + std::to_string(n) +
                     (onwards ? " and every later one" : "") + " fails with " + std::strerror(f.fault.error);
            const std::string differs = faulted_then_repaired(c, f, ref, t);
            if (n > calls && !differs.empty())
                ADD_FAILURE() << "seed " << c.seed << ": a fault past the last system call changed the run: " << differs;
        }
    }
    const char* sweep = only_renames && missing
                            ? (onwards ? "renames, from the N-th on (EINVAL, ENOSYS)" : "renames, the N-th alone (EINVAL, ENOSYS)")
                        : only_renames
                            ? (onwards ? "renames, from the N-th on (EXDEV)" : "renames, the N-th alone (EXDEV)")
                            : (onwards ? "system calls, from the N-th on" : "system calls, the N-th alone");
    print(sweep, t);
    if (missing && !onwards) {
        // One rename answering so meets the fallback, which leaves the run as it would have been.
        EXPECT_GT(t.faults, 0) << sweep;
        EXPECT_EQ(t.differed, 0) << sweep << ": a rename that fell back changed the run";
    } else {
        expect_faults_hit(sweep, t);
    }
}

TEST(FaultSweep, EachPlatformCallFailingAlone) { sweep_platform_calls(fault_span::nth_alone); }
TEST(FaultSweep, EveryPlatformCallFromTheNthOn) { sweep_platform_calls(fault_span::nth_onwards); }
TEST(FaultSweep, EachSystemCallFailingAlone) { sweep_system_calls(fault_span::nth_alone, counted_calls::every_call); }
TEST(FaultSweep, EverySystemCallFromTheNthOn) { sweep_system_calls(fault_span::nth_onwards, counted_calls::every_call); }
TEST(FaultSweep, EachRenameCrossingFileSystems) { sweep_system_calls(fault_span::nth_alone, counted_calls::renames); }
TEST(FaultSweep, EveryRenameFromTheNthOnCrossingFileSystems) {
    sweep_system_calls(fault_span::nth_onwards, counted_calls::renames);
}
TEST(FaultSweep, EachRenameAnsweringAsWithoutANoReplaceRename) {
    sweep_system_calls(fault_span::nth_alone, counted_calls::renames, rename_answer::missing);
}
TEST(FaultSweep, EveryRenameFromTheNthOnAnsweringAsWithoutANoReplaceRename) {
    sweep_system_calls(fault_span::nth_onwards, counted_calls::renames, rename_answer::missing);
}

// Clashes answered No or Cancel stop the merge there; a later run answered Yes finishes it.
// The profiles are the first rich ones from the seed on whose merges meet a clash.
TEST(FaultSweep, ClashesAnsweredNoOrCancel) {
    totals t;
    const std::uint64_t first = base_seed();
    const long wanted = env_number("TIVALDE_LOST_PROFILES", 2);
    long found = 0, clashes = 0;
    for (std::uint64_t seed = first; found < wanted && seed < first + 50; ++seed) {
        const run_choice c = rich_profile(seed, 0);
        const reference ref = clean_reference(c);
        if (ref.clashes == 0) continue;
        ++found;
        clashes += ref.clashes;
        for (const char* answer : {"n\n", "c\n", "\x1b\n"}) {
            injection f;
            for (int i = 0; i < 100; ++i) f.terminal_lines += answer;
            f.what = std::string("every clash answered ") + (answer[0] == 'n' ? "No" : answer[0] == 'c' ? "Cancel" : "Esc");
            faulted_then_repaired(c, f, ref, t);
        }
    }
    EXPECT_EQ(found, wanted) << "too few profiles with a clash from seed " << first;
    print("clash answers", t);
    if (found > 0) expect_faults_hit("clash answers", t);
    std::printf("clash answers: %ld clashes met by the clean runs of the profiles\n", clashes);
}

}  // namespace
}  // namespace lost
