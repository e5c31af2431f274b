// An item on a second file system goes to the trash in that file system's top folder, where the
// desktop's tools look. Finding that folder walks up from the item; when a folder on the way
// cannot be examined, the item must stay where it is rather than go to a ".Trash-<uid>" made
// halfway up, which no tool would ever list.
#include <gtest/gtest.h>

#include <fcntl.h>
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

struct trash_world {
    sandbox sb;
    std::string mount;
    std::string item;
    world before;
};

trash_world make_world() {
    trash_world w;
    std::mt19937_64 rng(5);
    sandbox_options options;
    options.own_file_system = true;  // the test runs only where mounts can be made
    w.sb = make_sandbox(rng, options);
    w.mount = w.sb.local_app_data + "/Kelvor/Tivalde";
    if (!mount_second_file_system(w.sb, w.mount, ::geteuid())) return w;
    w.item = w.mount + "/Summit Beta/0.9";
    std::filesystem::create_directories(w.item);
    const int fd = ::open((w.item + "/cache.bin").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    [[maybe_unused]] const ssize_t n = ::write(fd, "cached bytes\n", 13);
    ::close(fd);
    w.before = observe(w.sb);
    return w;
}

run_record trash_it(const trash_world& w, long failing_stat) {
    const shell_job job{FO_DELETE, utf16(w.item), u"", recycle_flags};
    run_setup setup;
    setup.operation = &job;
    setup.fault.counts = counted_calls::stats;
    setup.fault.nth = failing_stat;
    setup.fault.error = EIO;
    return run_program(w.sb, setup);
}

TEST(TopFolderTrash, AFolderThatCannotBeExaminedOnTheWayUpKeepsTheItemInPlace) {
    if (!private_mounts()) GTEST_SKIP() << "needs root for a private mount namespace and a tmpfs";
    trash_world clean = make_world();
    ASSERT_FALSE(clean.item.empty()) << "cannot mount a tmpfs";
    const run_record whole = trash_it(clean, 0);
    ASSERT_TRUE(whole.exited);
    ASSERT_EQ(whole.shell_result, 0);
    const long stats = whole.layer_calls;
    remove_sandbox(clean.sb);

    for (long n = 1; n <= stats; ++n) {
        trash_world w = make_world();
        const run_record r = trash_it(w, n);
        ASSERT_TRUE(r.exited);
        const world after = observe(w.sb);
        const conservation_result kept = check_conservation(w.sb, w.before, after, {}, false);
        std::string problems;
        for (const std::string& p : kept.problems) problems += "\n  - " + p;
        EXPECT_TRUE(kept.problems.empty()) << "stat " << n << " of " << stats << " fails:" << problems;
        for (const auto& [path, e] : after.items) {
            if (name_of(path) != ".Trash-" + std::to_string(::geteuid())) continue;
            EXPECT_EQ(path, w.mount + "/.Trash-" + std::to_string(::geteuid()))
                << "stat " << n << " fails: a trash folder away from the file system's top folder";
        }
        remove_sandbox(w.sb);
    }
}

}  // namespace
}  // namespace lost
