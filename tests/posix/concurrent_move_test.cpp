// Two and three moves at once over the same folders, across file systems (forced by EXDEV from
// the first rename), with unnamed copies and with temporary names: each run is a child process
// held at a chosen call while the others go on, or killed there. Whatever the order, no run
// removes or renames another's copy, and the file arrives whole, with its permission bits.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/dialogs/terminal.h"
#include "tests/posix/concurrent_runs.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace {

using posix::sys;

bool is_temporary(const std::string& name) { return name.rfind(".tivalde-partial-", 0) == 0; }

struct run_step {
    hold_point at;
    bool killed;  // killed there, else held until the scenario lets it go
};

struct scenario {
    const char* what;
    std::vector<run_step> runs;  // started in this order, each once the one before is held or dead
    std::vector<int> let_go;     // then the held ones go on, in this order, each to its end
                                 // before the next goes on
};

TEST(concurrent_moves, no_run_takes_another_runs_copy) {
    const scenario scenarios[] = {
        {"the second run killed while copying, as the first waits for its sync",
         {{hold_point::sync, false}, {hold_point::copy, true}}, {0}},
        {"the second held while copying, the third killed while copying, as the first waits for its sync",
         {{hold_point::sync, false}, {hold_point::copy, false}, {hold_point::copy, true}}, {0, 1}},
        {"the second and third run to the end as the first waits for its sync",
         {{hold_point::sync, false}, {hold_point::end, false}, {hold_point::end, false}}, {0}},
        {"three runs held at their syncs, going on in reverse order",
         {{hold_point::sync, false}, {hold_point::sync, false}, {hold_point::sync, false}}, {2, 1, 0}},
    };
    const std::string bytes(200000, 'f');
    for (const scenario& sc : scenarios) {
        for (const bool no_tmpfile : {false, true}) {
            SCOPED_TRACE(std::string(sc.what) + (no_tmpfile ? ", temporary names" : ", unnamed copies"));
            sandbox box;
            const fs::path s = box.root / "Lark" / "Sound Banks", d = box.root / "Sound Banks";
            write_file(s / "f.wav", bytes);
            write_file(s / "g.wav", "g");
            chmod((s / "f.wav").c_str(), 0640);
            fs::create_directories(d);
            const move_paths paths{s.string(), d.string(), (box.root / "no terminal").string()};
            std::vector<concurrent_run> runs;
            for (const run_step& step : sc.runs) {
                runs.push_back(start_run(paths, {step.at, step.killed, true, no_tmpfile}));
                EXPECT_TRUE(wait_until_held(runs.back()) || step.killed || step.at == hold_point::end);
            }
            for (const int i : sc.let_go) {
                let_go(runs[static_cast<std::size_t>(i)]);
                finish(runs[static_cast<std::size_t>(i)]);
            }
            for (concurrent_run& r : runs) finish(r);

            EXPECT_EQ(read_file(d / "f.wav"), bytes);
            EXPECT_EQ(fs::status(d / "f.wav").permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            EXPECT_EQ(read_file(d / "g.wav"), "g");
            for (const std::string& name : listing(d))
                EXPECT_TRUE(name == "f.wav" || name == "g.wav" || is_temporary(name)) << name;
            EXPECT_TRUE(listing(s).empty());
            // A run that meets another run's whole copy at the target sends its source to the
            // trash rather than remove it for a copy it did not write: whole there, if at all.
            for (const std::string& name : listing(box.trash / "files"))
                EXPECT_EQ(read_file(box.trash / "files" / name), read_file(d / name)) << name;
        }
    }
}

// g.wav alone in the old sound-bank folder, and the target folder beside it: {source, target}.
std::pair<fs::path, fs::path> one_bank_to_move(const sandbox& box) {
    const fs::path s = box.root / "Lark" / "Sound Banks", d = box.root / "Sound Banks";
    write_file(s / "g.wav", "g");
    fs::create_directories(d);
    return {s, d};
}

// The first run has put its copy in place and looked at the source, and is about to remove it;
// a second run meets that copy, finds it whole but not its own, and ends the move by sending the
// source to the trash. The first run's removal then finds no source: its copy stays, and the
// original stays restorable from the trash.
TEST(concurrent_moves, a_copy_that_another_run_finished_with_stays_when_its_source_is_gone) {
    for (const bool no_tmpfile : {false, true}) {
        SCOPED_TRACE(no_tmpfile ? "temporary names" : "unnamed copies");
        sandbox box;
        const auto [s, d] = one_bank_to_move(box);
        const move_paths paths{s.string(), d.string(), (box.root / "no terminal").string()};
        concurrent_run first = start_run(paths, {hold_point::removal, false, true, no_tmpfile});
        ASSERT_TRUE(wait_until_held(first));
        concurrent_run second = start_run(paths, {hold_point::end, false, true, no_tmpfile});
        finish(second);
        let_go(first);
        finish(first);

        EXPECT_EQ(second.result, 0);
        EXPECT_EQ(first.result, 0);
        EXPECT_EQ(listing(d), std::vector<std::string>{"g.wav"});
        EXPECT_EQ(read_file(d / "g.wav"), "g");
        EXPECT_TRUE(listing(s).empty());
        EXPECT_EQ(listing(box.trash / "files"), std::vector<std::string>{"g.wav"});
        EXPECT_EQ(read_file(box.trash / "files" / "g.wav"), "g");
        EXPECT_EQ(listing(box.trash / "info"), std::vector<std::string>{"g.wav.trashinfo"});
    }
}

// The look before the source's removal meets the source while another run removes it: that run
// found this run's copy whole at the target and took it for the file's own. A look racing an
// unlink finds the name and a file with no names left; here the look itself does that run's
// unlink first and answers what the file then is.
struct removal_meeting_the_look {
    std::string target;  // the copy's place
    dev_t folder_dev = 0;
    ino_t folder_ino = 0;  // the source folder
    bool met = false;
};
removal_meeting_the_look meeting;

int look_meeting_a_removal(int dirfd, const char* path, struct stat* st, int flags) {
    const posix::syscall_table& kernel = posix::default_syscalls();
    struct stat folder {}, copy {};
    if (!meeting.met && std::string(path) == "g.wav" && kernel.fstat(dirfd, &folder) == 0 &&
        folder.st_dev == meeting.folder_dev && folder.st_ino == meeting.folder_ino &&
        kernel.fstatat(AT_FDCWD, meeting.target.c_str(), &copy, AT_SYMLINK_NOFOLLOW) == 0) {
        meeting.met = true;
        const int fd = kernel.openat(dirfd, path, O_RDONLY | O_CLOEXEC, 0);
        if (fd >= 0) {
            kernel.unlinkat(dirfd, path, 0);
            const int looked = kernel.fstat(fd, st);
            kernel.close(fd);
            return looked;
        }
    }
    return kernel.fstatat(dirfd, path, st, flags);
}

TEST(concurrent_moves, a_copy_stays_when_the_last_look_meets_another_runs_removal_of_the_source) {
    for (const bool no_tmpfile : {false, true}) {
        SCOPED_TRACE(no_tmpfile ? "temporary names" : "unnamed copies");
        sandbox box;
        const auto [s, d] = one_bank_to_move(box);
        struct stat folder {};
        ASSERT_EQ(::stat(s.c_str(), &folder), 0);
        meeting = {(d / "g.wav").string(), folder.st_dev, folder.st_ino, false};
        posix::fail_syscall(sys::renameat2, 1, EXDEV);
        if (no_tmpfile) posix::fail_syscall(sys::open_tmpfile, 1, EOPNOTSUPP, true);
        posix::syscalls().fstatat = look_meeting_a_removal;
        const shell_result r = shell_move(wide_path(s) + u"\\*.*", wide_path(d), 0x5280);
        posix::reset_syscalls();

        EXPECT_TRUE(meeting.met);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(listing(d), std::vector<std::string>{"g.wav"});
        EXPECT_EQ(read_file(d / "g.wav"), "g");
        EXPECT_TRUE(listing(s).empty());
        EXPECT_FALSE(fs::exists(box.trash / "files"));
    }
}

// What a killed run left under a temporary name goes when a later run copies the same file: it
// is told from a living run's copy by the lock that every living run holds on its own.
TEST(concurrent_moves, a_dead_runs_copy_goes_and_a_living_runs_stays) {
    sandbox box;
    const fs::path s = box.root / "s", d = box.root / "d";
    write_file(s / "f.wav", std::string(100000, 'x'));
    fs::create_directories(d);
    const move_paths paths{s.string(), d.string(), (box.root / "no terminal").string()};
    concurrent_run dead = start_run(paths, {hold_point::copy, true, true, true});
    wait_until_held(dead);
    finish(dead);
    concurrent_run living = start_run(paths, {hold_point::copy, false, true, true});
    ASSERT_TRUE(wait_until_held(living));
    std::vector<std::string> temporaries;
    for (const std::string& name : listing(d)) temporaries.push_back(name);
    // The living run took the dead run's name again, once that copy was gone.
    EXPECT_EQ(temporaries.size(), 1u);
    let_go(living);
    finish(living);
    EXPECT_EQ(listing(d), std::vector<std::string>{"f.wav"});
    EXPECT_EQ(read_file(d / "f.wav"), std::string(100000, 'x'));
}

}  // namespace
