// A move across file systems copies, renames the copy into place and then removes the source.
// When the source cannot be removed (its folder is read-only to the user, or the removal fails),
// the file must not end up in two places: the move fails and leaves the file where it was, as a
// move within one file system does when its rename is refused. And when a Yes to a clash sent
// the old file at the target to the trash, that file comes back to its place: the target is as
// it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "fileops/shell_ops.h"
#include "platform/win32_api.h"
#include "tests/lost/conservation.h"
#include "tests/lost/lost_harness.h"
#include "tests/lost/program_run.h"
#include "tests/lost/text_forms.h"

namespace lost {
namespace {

struct case_row {
    const char* name;
    bool read_only_source_folder;  // run as uid 65534 below a folder it may not change
    bool removal_fails;            // the removal of the source fails with EROFS
    bool old_file_answered_yes;    // an old Kick.wav at the target, and Yes to the clash
};

const case_row cases[] = {
    {"the source folder is read-only to the user", true, false, false},
    {"removing the source fails", false, true, false},
    {"the source folder is read-only, over an old file answered Yes", true, false, true},
    {"removing the source fails, over an old file answered Yes", false, true, true},
};

TEST(MoveAcrossFileSystems, ASourceThatCannotBeRemovedKeepsTheFileInOnePlace) {
    if (!private_mounts()) GTEST_SKIP() << "needs root for a private mount namespace and a tmpfs";
    for (const case_row& c : cases) {
        std::mt19937_64 rng(11);
        sandbox sb = make_sandbox(rng);
        ASSERT_FALSE(sb.root.empty());
        const std::string from = sb.documents + "/Tivalde/Lark/Sound Banks";
        const std::string to = sb.documents + "/Tivalde/Sound Banks";
        std::filesystem::create_directories(from);
        const unsigned uid = c.read_only_source_folder ? 65534 : ::geteuid();
        ASSERT_TRUE(mount_second_file_system(sb, to, uid)) << c.name;
        const std::string bytes = "a sample that must stay whole\n";
        {
            const int fd = ::open((from + "/Kick.wav").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            ::close(fd);
        }
        const std::string old_bytes = "the old kick, which must come back\n";
        if (c.old_file_answered_yes) {
            const int fd = ::open((to + "/Kick.wav").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, old_bytes.data(), old_bytes.size()), static_cast<ssize_t>(old_bytes.size()));
            ::close(fd);
        }
        if (c.read_only_source_folder) {
            give_sandbox_to(sb, 65534, 65534);
            ::chmod(from.c_str(), 0555);
        }
        const world before = observe(sb);

        shell_job job{FO_MOVE, utf16(from) + u"\\*.*", utf16(to), move_flags};
        run_setup setup;
        setup.operation = &job;
        setup.unprivileged = c.read_only_source_folder;
        setup.terminal_lines = "y\n";
        if (c.removal_fails) {
            setup.fault.counts = counted_calls::unlinks;
            setup.fault.nth = 1;
            setup.fault.error = EROFS;
        }
        const run_record r = run_program(sb, setup);
        ASSERT_TRUE(r.exited) << c.name;
        EXPECT_NE(r.shell_result, 0) << c.name << ": the move did not happen and must say so";

        const world after = observe(sb);
        const conservation_result kept = check_conservation(sb, before, after, {{true, from, to}}, false);
        EXPECT_TRUE(kept.problems.empty()) << c.name << ": " << (kept.problems.empty() ? "" : kept.problems.front());
        EXPECT_TRUE(after.items.count(from + "/Kick.wav")) << c.name << ": the file left its folder";
        if (c.old_file_answered_yes) {
            ASSERT_TRUE(after.items.count(to + "/Kick.wav")) << c.name << ": the old file did not come back";
            EXPECT_TRUE(same_item(after.items.at(to + "/Kick.wav"), before.items.at(to + "/Kick.wav"))) << c.name;
            for (const auto& [name, t] : after.trash)
                EXPECT_FALSE(t.has_item || t.has_info) << c.name << ": left in the trash: " << name;
        } else {
            EXPECT_FALSE(after.items.count(to + "/Kick.wav")) << c.name << ": a copy stayed at the target";
        }
        for (const auto& [path, e] : after.items)
            EXPECT_NE(name_of(path).rfind(".tivalde-partial-", 0), 0u) << c.name << ": " << path;
        remove_sandbox(sb);
    }
}

}  // namespace
}  // namespace lost
