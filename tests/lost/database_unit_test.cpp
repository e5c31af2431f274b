// The first beta's user database where its new place is on a drive too small for it, and where
// a journal of someone else's already stands there alone. The unit takes that journal for its
// own, as it would one an interrupted run of it left: when the database's copy runs out of
// room, the journal comes back beside the database and goes to the trash with the old folder,
// listed there with its place. Nothing is lost, and the judge knows that move.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>

#include "platform/win32_api.h"
#include "tests/lost/announcements.h"
#include "tests/lost/conservation.h"
#include "tests/lost/lost_harness.h"
#include "tests/lost/program_run.h"

namespace lost {
namespace {

void write_bytes(const std::string& path, std::size_t size, char fill) {
    const std::string parent = parent_of(path);
    for (std::size_t at = 1; (at = parent.find('/', at)) != std::string::npos; ++at)
        ::mkdir(parent.substr(0, at).c_str(), 0755);
    ::mkdir(parent.c_str(), 0755);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const std::string bytes(size, fill);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST(DatabaseUnit, AStrangersLoneJournalAtAFullNewPlaceGoesToTheTrashWithTheDatabase) {
    if (!running_as_root()) GTEST_SKIP() << "needs root for a private mount namespace and a tmpfs";
    if (!private_mounts()) GTEST_SKIP() << "cannot make a private mount namespace";
    std::mt19937_64 rng(20);
    sandbox_options options;
    options.own_file_system = true;
    sandbox sb = make_sandbox(rng, options);
    ASSERT_FALSE(sb.root.empty());
    ASSERT_TRUE(sb.documents_found && sb.local_app_data_found && sb.home_trash) << sb.how;
    const std::string d = sb.documents;
    const std::string new_place = d + "/Tivalde/Summit Beta/Databases";
    ASSERT_TRUE(mount_second_file_system(sb, new_place, ::geteuid()));  // 16 MiB
    const std::string database = d + "/Tivalde Beta/Summit/0.9/user-1.db";
    const std::string journal = new_place + "/0.9/user-1.db-journal";
    write_bytes(database, 20u << 20, 'd');
    write_bytes(journal, 177, 'j');
    const world before = observe(sb);

    run_setup setup;
    setup.box_answers.push_back(IDOK);
    for (int i = 0; i < 10; ++i) setup.box_answers.push_back(IDYES);
    setup.no_disk_sync = true;
    setup.clock_stands = true;
    const run_record r = run_program(sb, setup);
    const world after = observe(sb);

    EXPECT_TRUE(r.exited && r.exit_code == 0) << r.err;
    const conservation_result kept = check_conservation(sb, before, after, plan_moves(sb.bases()), true);
    for (const std::string& p : kept.problems) ADD_FAILURE() << p;
    // Every move and every item in the trash has its line, and the summary claims no move.
    for (const std::string& p : check_announcements(sb, before, after, kept, r, true)) ADD_FAILURE() << p;
    // Both in the trash, from the old folder, which went whole.
    const auto db = kept.placements.find(database);
    const auto j = kept.placements.find(journal);
    ASSERT_NE(db, kept.placements.end());
    ASSERT_NE(j, kept.placements.end());
    EXPECT_EQ(db->second.kind, placement_kind::trashed);
    EXPECT_EQ(j->second.kind, placement_kind::trashed);
    EXPECT_EQ(db->second.trashed_as, d + "/Tivalde Beta/Summit/0.9");
    EXPECT_EQ(j->second.trashed_as, d + "/Tivalde Beta/Summit/0.9");
    remove_sandbox(sb);
}

}  // namespace
}  // namespace lost
