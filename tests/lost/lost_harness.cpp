#include "tests/lost/lost_harness.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/win32_api.h"
#include "tests/lost/child_report.h"
#include "tests/lost/diagnostic_actions.h"
#include "tests/lost/text_forms.h"

namespace lost {
namespace {

constexpr int answers_per_run = 40;
constexpr int terminal_lines_per_run = 120;
// A folder lookup that takes longer than this is stuck.
constexpr int lookup_watchdog_seconds = 300;

int random_answer(std::mt19937_64& rng) {
    const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
    if (roll < 48) return IDYES;
    if (roll < 96) return IDNO;
    return IDCANCEL;
}

std::string clash_line(std::mt19937_64& rng, char fixed) {
    if (fixed) return std::string(1, fixed) + "\n";
    const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
    if (roll < 45) return "y\n";
    if (roll < 80) return "n\n";
    if (roll < 90) return "c\n";
    return "\n";  // the default button, Yes
}

std::string collapsed(const std::string& path) {
    std::string out;
    for (const char ch : path)
        if (!(ch == '/' && !out.empty() && out.back() == '/')) out.push_back(ch);
    return out;
}

std::string resolved(const std::string& path) { return resolved_form(path); }

// The layer's answers for the folders, asked in a child: a lookup that stalls (on a FIFO or a
// device where a file is read) must fail the run, not stop the test for ever.
std::string look_up_in_a_child(const std::vector<KNOWNFOLDERID>& ids, std::vector<std::pair<bool, std::string>>& answers) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return "no pipe for the folder lookup";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string bytes;
        for (const KNOWNFOLDERID& id : ids) {
            PWSTR path = nullptr;
            const HRESULT hr = native_platform().SHGetKnownFolderPath(id, 0x5000, nullptr, &path);
            bytes += hr == S_OK ? "1" : "0";
            bytes += (hr == S_OK ? utf8(from_wide(path)) : std::string()) + '\0';
            native_platform().CoTaskMemFree(path);
        }
        write_all_to(fds[1], bytes);
        ::_exit(0);
    }
    ::close(fds[1]);
    const child_report report = read_child_report(pid, fds[0], lookup_watchdog_seconds);
    const std::string& bytes = report.bytes;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (report.hung) return "the layer's folder lookup hung and was killed";
    std::size_t at = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::size_t end = bytes.find('\0', at);
        if (at >= bytes.size() || end == std::string::npos) return "the layer's folder lookup ended early";
        answers.push_back({bytes[at] == '1', bytes.substr(at + 1, end - at - 1)});
        at = end + 1;
    }
    return "";
}

// The layer must resolve the folders into the sandbox before the program may run there. A
// folder it should not resolve may resolve into the sandbox (the run then shows what that
// costs); one that resolves elsewhere stops the run.
std::string check_known_folders(const sandbox& sb, std::vector<std::string>& problems) {
    struct row {
        const KNOWNFOLDERID& id;
        const std::string& expected;
        bool found;
        const char* name;
    };
    const row rows[] = {{FOLDERID_Documents, sb.documents, sb.documents_found, "Documents"},
                        {FOLDERID_LocalAppData, sb.local_app_data, sb.local_app_data_found, "LocalAppData"},
                        {FOLDERID_RoamingAppData, sb.roaming, sb.roaming_found, "RoamingAppData"}};
    std::vector<std::pair<bool, std::string>> answers;
    const std::string failure = look_up_in_a_child({FOLDERID_Documents, FOLDERID_LocalAppData, FOLDERID_RoamingAppData}, answers);
    if (!failure.empty()) return failure;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const row& r = rows[i];
        const bool resolved_ok = answers[i].first;
        const std::string& got = answers[i].second;
        if (!resolved_ok) {
            if (r.found) return std::string(r.name) + " does not resolve, expected " + r.expected;
            continue;
        }
        std::string windows_free = got;  // a backslash separates too, as the layer reads paths
        for (char& ch : windows_free)
            if (ch == '\\') ch = '/';
        if (!is_at_or_below(resolved(windows_free), sb.root))
            return std::string(r.name) + " resolves outside the sandbox: " + got;
        if (!r.found) {
            problems.push_back(std::string(r.name) + " resolves to " + got + ", but the lookup must fail");
            continue;
        }
        if (resolved(got) != r.expected)
            return std::string(r.name) + " resolves to " + got + ", expected " + r.expected;
        if (got != collapsed(got) || (got.size() > 1 && got.back() == '/'))
            problems.push_back(std::string(r.name) + " resolves to " + got +
                               ": repeated or trailing separators are not collapsed");
    }
    return "";
}

// What the program writes on its standard error stream for the folders it cannot resolve, in
// the order it resolves them.
std::string expected_error_lines(const sandbox& sb) {
    std::string lines;
    const std::pair<bool, const char*> folders[] = {{sb.local_app_data_found, "FOLDERID_LocalAppData"},
                                                    {sb.roaming_found, "FOLDERID_RoamingAppData"},
                                                    {sb.documents_found, "FOLDERID_Documents"}};
    for (const auto& [found, name] : folders)
        if (!found) lines += std::string("Known path '") + name + "' could not be resolved, code -2147467259\n";
    return lines;
}

// Where trashing may not go: without a home trash nowhere at all, and never to the trash at the
// top of the home trash's own file system.
void check_trash_places(const sandbox& sb, const conservation_result& kept, const world& after,
                        std::vector<std::string>& problems) {
    for (const std::string& name : kept.new_trash_entries) {
        const trash_entry& e = after.trash.at(name);
        if (!sb.home_trash)
            problems.push_back("trashed although there is no home trash: " + name);
        else if (!sb.own_top_trash.empty() && e.folder == sb.own_top_trash)
            problems.push_back("trashed to the top folder of the home file system, not the home trash: " + name);
    }
}

// A merge whose every clash was answered Yes leaves no file behind: each non-folder directly in
// its source folder (a link to a folder stays, as its attributes say) arrives at the target,
// where the old file of its name, if any, went to the trash. Only for runs as root, which no
// permission bit stops, and for files whose name was free or held by a file at the target.
// Without a home trash a Yes cannot send the old file anywhere, and that failure ends the move.
std::vector<std::string> check_merges_complete(const sandbox& sb, const world& before, const run_record& run,
                                               const conservation_result& kept) {
    std::vector<std::string> problems;
    std::vector<std::string> unknown;
    const plan_bases bases = sb.bases();
    const std::vector<action> actions = parse_actions(run.out, {}, unknown);
    for (const move_rule& m : plan_moves(bases)) {
        if (!m.contents) continue;
        const bool merged = std::any_of(actions.begin(), actions.end(), [&](const action& a) {
            return a.kind == action_kind::move_contents && a.source == m.source && a.target == m.target;
        });
        if (!merged) continue;
        // A target that is a file cannot become the folder the files go into: no clash is asked.
        const auto target = before.items.find(m.target);
        if (target != before.items.end() && target->second.kind != entry_kind::folder) continue;
        for (const auto& [path, e] : before.items) {
            if (parent_of(path) != m.source || e.kind == entry_kind::folder) continue;
            struct stat st {};
            if (e.kind == entry_kind::link && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            const auto there = before.items.find(m.target + "/" + name_of(path));
            if (there != before.items.end() && there->second.kind != entry_kind::file) continue;
            const auto places = kept.alternatives.find(path);
            const bool arrived = places != kept.alternatives.end() &&
                                 std::any_of(places->second.begin(), places->second.end(), [](const placement& w) {
                                     return w.kind != placement_kind::in_place;
                                 });
            if (!arrived) problems.push_back("every clash answered Yes, yet the merge left behind: " + path);
        }
    }
    return problems;
}

// The run's lines and boxes against what it did. The lines for folders that cannot be
// resolved are the run's due: they are checked here, and the rest must be as in any run.
// Without a home trash every recycle fails, as it must, so a line may stand without its item.
std::vector<std::string> said_problems(const prepared& p, const world& before, const world& after,
                                       const conservation_result& kept, const run_record& run,
                                       const run_setup& setup, bool clean) {
    std::vector<std::string> problems;
    run_record shown = run;
    // A run cancelled at the welcome box ends before any folder is looked up.
    const bool past_welcome = !setup.box_answers.empty() && setup.box_answers.front() == IDOK;
    const std::string expected = past_welcome ? expected_error_lines(p.sb) : std::string();
    const bool starts = shown.err.compare(0, expected.size(), expected) == 0;
    if (!expected.empty() && clean && !starts)
        problems.push_back("error lines \"" + shown.err + "\", expected \"" + expected + "\"");
    if (starts) shown.err.erase(0, expected.size());
    const std::vector<std::string> said =
        check_announcements(p.sb, before, after, kept, shown, clean && p.sb.home_trash);
    problems.insert(problems.end(), said.begin(), said.end());
    return problems;
}

}  // namespace

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return end && *end == '\0' ? n : fallback;
}

bool running_as_root() { return ::geteuid() == 0; }

bool private_mounts() {
    static const bool made = running_as_root() && ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
}

std::string why_no_private_mounts() {
    if (!running_as_root()) return "needs root for a private mount namespace and a tmpfs";
    if (!private_mounts()) return "cannot make a private mount namespace";
    return "";
}

std::string make_own_sandbox(std::mt19937_64& rng, const std::vector<std::string>& second_file_systems, sandbox& sb) {
    sandbox_options options;
    options.own_file_system = private_mounts();
    sb = make_sandbox(rng, options);
    if (sb.root.empty()) return "no sandbox could be made";
    for (const std::string& folder : second_file_systems)
        if (!mount_second_file_system(sb, sb.documents + "/" + folder, ::geteuid())) return "cannot mount a tmpfs";
    return "";
}

std::uint64_t base_seed() {
    const char* v = std::getenv("TIVALDE_LOST_SEED");
    if (v && *v) return std::strtoull(v, nullptr, 10);
    return (static_cast<std::uint64_t>(std::random_device{}()) << 20) ^ std::random_device{}();
}

prepared prepare(const run_choice& c) {
    prepared p;
    std::mt19937_64 world_rng(c.seed);
    std::mt19937_64 answer_rng(c.seed ^ 0x5DEECE66DULL);
    sandbox_options options;
    options.hostile = c.hostile;
    // A kept sandbox must outlive the test's mount namespace, so it stays on the disk.
    options.own_file_system = c.own_file_system && private_mounts() && env_number("TIVALDE_LOST_KEEP", 0) == 0;
    p.sb = make_sandbox(world_rng, options);
    if (p.sb.root.empty()) {
        p.refusal = "no sandbox could be made";
        return p;
    }
    if (!p.sb.disk.empty()) {
        p.sb.own_top_trash = p.sb.disk + "/.Trash-" + std::to_string(c.unprivileged ? 65534 : ::geteuid());
        p.sb.other_trashes.push_back({p.sb.own_top_trash, p.sb.disk});
    }
    p.refusal = check_known_folders(p.sb, p.folder_problems);
    if (!p.refusal.empty()) return p;
    if (c.second_file_system) {
        const std::string at[] = {"", p.sb.documents + "/Tivalde/Sound Banks", p.sb.local_app_data + "/Kelvor/Tivalde",
                                  p.sb.documents + "/Tivalde Beta/Summit"};
        struct stat st {};
        const std::string base = parent_of(parent_of(at[c.second_file_system]));
        if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            p.sb.how += "no second file system, as its base is no folder; ";  // a FIFO or a device
        } else if (!mount_second_file_system(p.sb, at[c.second_file_system], c.unprivileged ? 65534 : ::geteuid())) {
            p.refusal = "cannot mount a second file system";
            return p;
        }
    }
    p.counts = build_profile(p.sb, world_rng, c.rich);
    if (c.unprivileged) give_sandbox_to(p.sb, 65534, 65534);

    p.setup.unprivileged = c.unprivileged;
    const bool welcome_ok = c.answers != answering::random ||
                            std::uniform_int_distribution<int>(0, 99)(answer_rng) < 96;
    p.setup.box_answers.push_back(welcome_ok ? IDOK : IDCANCEL);
    for (int i = 0; i < answers_per_run; ++i) {
        switch (c.answers) {
            case answering::random: p.setup.box_answers.push_back(random_answer(answer_rng)); break;
            case answering::always_yes: p.setup.box_answers.push_back(IDYES); break;
            case answering::always_no: p.setup.box_answers.push_back(IDNO); break;
        }
    }
    for (int i = 0; i < terminal_lines_per_run; ++i) p.setup.terminal_lines += clash_line(answer_rng, c.clash_answer);
    p.every_clash_yes = c.clash_answer == 'y';
    p.before = observe(p.sb);
    return p;
}

judged run_and_judge(const prepared& p, const run_setup& setup, const world& before, bool clean,
                     bool cleanup_may_fail) {
    judged j;
    j.run = run_program(p.sb, setup);
    j.after = observe(p.sb);
    if (j.run.hung) j.problems.push_back("the run hung and was killed");
    if (!j.run.exited && !setup.fault.abort_process)
        j.problems.push_back("the run died by signal " + std::to_string(j.run.signal));
    if (j.run.unexpected_box) j.problems.push_back("a box beyond the scripted answers");
    j.problems.insert(j.problems.end(), p.folder_problems.begin(), p.folder_problems.end());
    j.kept = check_conservation(p.sb, before, j.after, plan_moves(p.sb.bases()), clean, cleanup_may_fail);
    j.problems.insert(j.problems.end(), j.kept.problems.begin(), j.kept.problems.end());
    check_trash_places(p.sb, j.kept, j.after, j.problems);
    // When every platform call fails from some point on, the core's own moves back fail too.
    const bool apart_may_remain = cleanup_may_fail || setup.fail_from_call > 0;
    for (const std::string& problem : check_databases(p.counts.databases, j.kept, j.databases_read, apart_may_remain))
        j.problems.push_back(problem);
    if (j.run.exited) {
        const std::vector<std::string> said =
            said_problems(p, before, j.after, j.kept, j.run, setup, clean && !setup.unprivileged);
        j.problems.insert(j.problems.end(), said.begin(), said.end());
        if (clean && !setup.unprivileged && p.every_clash_yes && p.sb.home_trash && &before == &p.before)
            for (const std::string& problem : check_merges_complete(p.sb, before, j.run, j.kept))
                j.problems.push_back(problem);
    }
    return j;
}

judged run_repair(const prepared& p, const run_setup& setup, const world& first_after,
                  bool first_cleanup_may_fail) {
    judged j;
    j.run = run_program(p.sb, setup);
    j.after = observe(p.sb);
    if (!j.run.exited) j.problems.push_back("the repair run did not end normally");
    const conservation_result own = check_conservation(p.sb, first_after, j.after, plan_moves(p.sb.bases()), true);
    for (const std::string& problem : own.problems) j.problems.push_back("on its own: " + problem);
    check_trash_places(p.sb, own, j.after, j.problems);
    if (j.run.exited) {
        for (const std::string& problem : said_problems(p, first_after, j.after, own, j.run, setup, !setup.unprivileged))
            j.problems.push_back("on its own: " + problem);
    }
    j.kept = check_conservation(p.sb, p.before, j.after, plan_moves(p.sb.bases()), false, first_cleanup_may_fail);
    for (const std::string& problem : j.kept.problems) j.problems.push_back("over both runs: " + problem);
    for (const std::string& problem : check_databases(p.counts.databases, j.kept, j.databases_read))
        j.problems.push_back("over both runs: " + problem);
    return j;
}

std::set<std::string> displaced(const conservation_result& kept, const sandbox& sb) {
    std::set<std::string> out;
    for (const auto& [path, where] : kept.placements)
        if (where.kind != placement_kind::in_place) out.insert(relative_to(path, sb.root));
    return out;
}

std::string report(const run_choice& c, const prepared& p, const std::string& what,
                   const std::vector<std::string>& problems) {
    std::string text = what + "\n  seed " + std::to_string(c.seed) + (c.rich ? ", rich" : "") +
                       (c.unprivileged ? ", as uid 65534" : "") +
                       (c.second_file_system ? ", second file system " + std::to_string(c.second_file_system) : "") +
                       "; " + p.sb.how +
                       "\n  run it alone: TIVALDE_LOST_SEED=" + std::to_string(c.seed) +
                       " TIVALDE_LOST_RUNS=1 (sandbox " + p.sb.root + ")\n";
    std::size_t shown = 0;
    for (const std::string& problem : problems) {
        if (++shown > 25) {
            text += "  ... and " + std::to_string(problems.size() - 25) + " more\n";
            break;
        }
        text += "  - " + problem + "\n";
    }
    return text;
}

}  // namespace lost
