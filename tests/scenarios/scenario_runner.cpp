// Runs every case of the scenario table against this build's real platform layer, on a real
// temporary folder, through the recording table, and compares what a user would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/session.h"
#include "tests/scenarios/scenario_table.h"
#include "tests/scenarios/scenario_trash.h"
#include "tests/support/box_texts.h"
#include "tests/support/path_text.h"
#include "tests/support/recording_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace fs = std::filesystem;

namespace {

using scenario::scenario_case;

// Goes into both the making and the removal of the scratch folder, so both calls must keep using
// this one constant.
const char* const scratch_prefix = "tivalde-scenario-";
constexpr int disk_full = 112;  // ERROR_DISK_FULL

// The bytes a diagnostic line shows for a wide string: one per code unit, "?" past 0xFF.
std::string narrowed(const std::u16string& s) {
    std::string out;
    for (const char16_t c : s) out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return out;
}

// A case's scratch folder and the working folder the case may change: however the case ends,
// even on a failed assertion, the working folder is restored and the scratch folder removed.
// Under Wine every case runs in the same process, so nothing may carry over to the next one.
class scratch_folder {
public:
    // The working folder is noted here, so the object has to exist before the test changes it.
    scratch_folder()
        : path(make_temp_folder(fs::temp_directory_path(), scratch_prefix)), previous_folder(fs::current_path()) {
        if (path.empty()) {
            // Going on would build the case's tree in the working folder.
            std::fprintf(stderr, "no temporary folder could be made\n");
            std::abort();
        }
    }
    ~scratch_folder() {
        // The working folder goes back first, because Windows does not remove a folder that is
        // some process's current one. The error code keeps a failure from throwing out of the
        // destructor.
        std::error_code ec;
        fs::current_path(previous_folder, ec);
        if (!remove_temp_folder(path, fs::temp_directory_path(), scratch_prefix))
            ADD_FAILURE() << "could not remove " << path;
    }
    // A copy would remove the same folder a second time.
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    const fs::path path;

private:
    const fs::path previous_folder;
};

// A trailing slash makes a folder; any other entry makes a file. Cases name files without their
// parents, so this relies on write_file to make those. An entry must not be empty, as its last
// character is read.
void build_tree(const fs::path& user, const scenario::tree& entries) {
    for (const std::string_view e : entries) {
        const fs::path p = user / path_of_utf8(e);
        if (e.back() == '/') {
            fs::create_directories(p);
        } else {
            write_file(p, std::string(e));  // a file holds its own name
        }
    }
}

// The tree below `user` as a case writes it: a file whose bytes are not its own name shows them.
std::vector<std::string> tree_now(const fs::path& user) {
    std::vector<std::string> out;
    for (const std::string& rel : listing(user)) {
        if (rel.back() == '/') {
            out.push_back(rel);
            continue;
        }
        // A bank moved from Lark reads as "Documents/Tivalde/Sound Banks/Kick.wav <
        // Documents/Tivalde/Lark/Sound Banks/Kick.wav", so the tree shows where each file came
        // from.
        const std::string bytes = read_file(user / path_of_utf8(rel));
        out.push_back(bytes == rel ? rel : rel + " < " + bytes);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Sorts as tree_now does, so the order in which a case lists its entries is free while a duplicate
// still counts.
std::vector<std::string> sorted(const scenario::tree& t) {
    std::vector<std::string> out(t.begin(), t.end());
    std::sort(out.begin(), out.end());
    return out;
}

// Gives "a" and "b (unended)" for "a\nb", so a missing last newline fails the comparison. Empty
// input gives no lines.
std::vector<std::string> split_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', start)) {
        lines.push_back(bytes.substr(start, at - start));
        start = at + 1;
    }
    if (start < bytes.size()) lines.push_back(bytes.substr(start) + " (unended)");
    return lines;
}

// Ties the name a known folder is asked for by to its placeholder in expected lines and its folder
// below the user folder.
struct folder_place {
    const char* name;
    const char* placeholder;
    const char* folder;
};
const folder_place folder_places[] = {
    {"FOLDERID_LocalAppData", "{LocalAppData}", "LocalAppData"},
    {"FOLDERID_RoamingAppData", "{RoamingAppData}", "RoamingAppData"},
    {"FOLDERID_Documents", "{Documents}", "Documents"},
    {"FOLDERID_ProgramFilesX86", "{ProgramFilesX86}", "ProgramFilesX86"},
};

// The value ends in a backslash, so "{Documents}Tivalde" becomes a full path. The search goes on
// behind the inserted value, so a placeholder inside a user path is not expanded again.
std::string expanded(std::string_view line, const fs::path& user) {
    std::string out(line);
    for (const folder_place& f : folder_places) {
        const std::string value = narrowed((user / f.folder).u16string() + u"\\");
        for (std::size_t at = out.find(f.placeholder); at != std::string::npos; at = out.find(f.placeholder, at + value.size()))
            out.replace(at, std::string_view(f.placeholder).size(), value);
    }
    return out;
}

class plan_scenario : public ::testing::TestWithParam<scenario_case> {};

// All runs of a case work on one tree, and the tree and trash are compared once, after the last
// run.
TEST_P(plan_scenario, runs_as_the_user_would_see_it) {
    const scenario_case& c = GetParam();
    // Skips before a scratch folder is made.
    if (c.differs_under_wine && running_under_wine()) GTEST_SKIP() << c.differs_under_wine;
    const scratch_folder case_folder;
    const fs::path& scratch = case_folder.path;
    const fs::path user = scratch / path_of_utf8(c.user_folder);
    for (const char* f : {"Documents", "LocalAppData", "ProgramFilesX86"}) fs::create_directories(user / f);
    build_tree(user, c.initial);
    isolate_trash(scratch);
    // Comes after the tree is built, since changing to a folder that does not exist throws.
    if (!c.current_folder.empty()) fs::current_path(user / path_of_utf8(c.current_folder));

    for (std::size_t run = 0; run < c.runs.size(); ++run) {
        const scenario::run_expect& expect = c.runs[run];
        SCOPED_TRACE("run " + std::to_string(run + 1));
        int exit_code = -1;
        std::string out, err;
        std::vector<rec::box_call> boxes;
        std::vector<rec::shell_call> shells;
        {
            // A new scope for each run; the results are copied out before it closes, and the
            // checks below use those copies.
            rec::scope recording(&native_platform());
            for (const folder_place& f : folder_places) {
                rec::known_folder_answer answer{S_OK, (user / f.folder).u16string()};
                if (std::find(c.unresolved.begin(), c.unresolved.end(), f.name) != c.unresolved.end())
                    answer = {E_FAIL, u""};
                rec::the_script().folders[f.name] = answer;
            }
            rec::the_script().box_answers.assign(expect.answers.begin(), expect.answers.end());
            // Calls count from one: the case with 4 fails the database move, after the settings,
            // the journal and the log.
            for (const int call : c.full_disk_at_shell_calls)
                rec::the_script().shell_answers[call] = {disk_full, false};
            exit_code = run_session();
            out = rec::out_bytes();
            err = rec::err_bytes();
            boxes = rec::boxes();
            shells = rec::shell_calls();
            // An answer left over means that fewer boxes came up than the case scripted.
            EXPECT_TRUE(rec::the_script().box_answers.empty()) << "answers left over";
        }
        EXPECT_EQ(exit_code, expect.exit_code);

        std::vector<std::string> want_out, want_err;
        for (const std::string_view l : expect.out_lines) want_out.push_back(expanded(l, user));
        for (const std::string_view l : expect.err_lines) want_err.push_back(expanded(l, user));
        EXPECT_EQ(split_lines(out), want_out);
        // The expected lines went through narrowed(), so an error there could hide. This looks for
        // bytes the case wrote out by hand.
        if (!c.user_folder_shown.empty() && !expect.out_lines.empty()) {
            const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
            EXPECT_NE(out.find(separator + std::string(c.user_folder_shown) + separator + "Documents\\"), std::string::npos)
                << out;
        }
        EXPECT_EQ(split_lines(err), want_err);

        // Stops the test on a different count, since the loop reads expect.boxes at the same
        // index.
        ASSERT_EQ(boxes.size(), expect.boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const scenario::box_text want = scenario::text_of(expect.boxes[i]);
            const std::u16string want_text = expect.boxes[i] == scenario::box_kind::summary
                                                 ? expected::summary_text(expect.summary)
                                                 : std::u16string(want.text);
            EXPECT_EQ(utf8(boxes[i].text), utf8(want_text)) << "box " << i;
            EXPECT_EQ(boxes[i].type, want.type) << "box " << i;
            EXPECT_EQ(utf8(boxes[i].caption), "Tivalde Cleanup Tool 0.9.4");
        }
        // The flags every shell call carries, the nuke warning included.
        for (const rec::shell_call& s : shells) {
            EXPECT_EQ(s.fFlags, s.wFunc == FO_DELETE ? 0x4054 : 0x5280) << "function " << s.wFunc;
        }
    }
    EXPECT_EQ(tree_now(user), sorted(c.final_tree));
    std::vector<std::string> trash = trashed_items(scratch, user);
    // Sorted on both sides, so the trash check ignores the order of deletion; the output lines
    // check that order.
    std::sort(trash.begin(), trash.end());
    EXPECT_EQ(trash, sorted(c.trash));
}

// The case name becomes part of the test name, so GoogleTest needs it unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(table, plan_scenario, ::testing::ValuesIn(scenario::scenario_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
