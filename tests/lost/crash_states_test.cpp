// A power cut after any call: the model that builds the crash states, first on small traces
// whose verdict is plain, then on real runs recorded through the layer's system-call table (the
// sound-bank move, the database unit, the demo's whole profile), each on one ext4 disk, across
// two, and onto an exFAT and an NTFS drive.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>

#include "platform/win32_api.h"
#include "tests/lost/crash_states.h"
#include "tests/lost/lost_harness.h"
#include "tests/lost/program_run.h"
#include "tests/lost/sqlite_databases.h"
#include "tests/posix/fuse_drive.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

namespace lost {
namespace {

// --- traces written by hand ----------------------------------------------------------------

// One disk holding "from/f", an empty "to", a trash with its two folders; a second disk at "drive".
constexpr file_id root{1, 1}, from{1, 2}, to{1, 3}, trash{1, 4}, trash_files{1, 5}, trash_info{1, 6},
    f{1, 10}, drive{2, 1};
constexpr file_id copy{2, 20}, near_copy{1, 20}, new_folder{1, 30}, info_file{1, 40};

start_tree small_tree() {
    return {root,
            {{root, "from", from, true},
             {root, "to", to, true},
             {root, "Trash", trash, true},
             {trash, "files", trash_files, true},
             {trash, "info", trash_info, true},
             {from, "f", f, false},
             {root, "drive", drive, true}},
            {"Trash"}};
}

disk_call added(file_id dir, const char* name, file_id object, const char* call, bool folder = false) {
    disk_call c{0, call, disk_change::name_added, object, true, folder, dir, name, {}, "", {}, false, "", ""};
    return c;
}
// Another name for a file there already (linkat).
disk_call linked(file_id dir, const char* name, file_id object, const char* call) {
    disk_call c = added(dir, name, object, call);
    c.fresh = false;
    return c;
}
disk_call removed(file_id dir, const char* name, file_id object, const char* call) {
    return {0, call, disk_change::name_removed, object, false, false, dir, name, {}, "", {}, false, "", ""};
}
disk_call renamed(file_id dir, const char* name, file_id new_dir, const char* new_name, file_id object,
                  const char* call) {
    return {0, call, disk_change::renamed, object, false, false, dir, name, new_dir, new_name, {}, false, "", ""};
}
disk_call written(file_id object, file_id source, const char* call) {
    return {0, call, disk_change::written, object, false, false, {}, "", {}, "", source, false, "", ""};
}
disk_call synced(file_id object, bool folder, const char* call) {
    return {0, call, folder ? disk_change::folder_synced : disk_change::file_synced, object, false, folder, {}, "",
            {}, "", {}, false, "", ""};
}
disk_call fs_synced(file_id on, bool fuse, const char* call) {
    return {0, call, disk_change::fs_synced, on, false, false, {}, "", {}, "", {}, fuse, "", ""};
}

struct trace_case {
    const char* name;
    std::vector<disk_call> calls;  // numbered from 1 in this order
    const char* first_loss;        // "" when no crash state loses anything
};

TEST(crash_states, small_traces_are_judged_as_the_model_says) {
    const trace_case cases[] = {
        {"a plain cp then rm",
         {added(drive, "f", copy, "openat(drive/f)"), written(copy, f, "write(drive/f)"),
          removed(from, "f", f, "unlinkat(from/f)")},
         "after call 3 unlinkat(from/f): from/f is lost: its name drive/f is not on disk"},
        {"copy, fsync, rename, fsync of the folder, unlink",
         {added(drive, "f.part", copy, "openat(drive/f.part)"), written(copy, f, "write(drive/f.part)"),
          synced(copy, false, "fsync(drive/f.part)"),
          renamed(drive, "f.part", drive, "f", copy, "renameat2(drive/f.part, drive/f)"),
          synced(drive, true, "fsync(drive)"), removed(from, "f", f, "unlinkat(from/f)")},
         ""},
        {"a copy made durable by syncfs of an ext4 disk",
         {added(drive, "f", copy, "openat(drive/f)"), written(copy, f, "copy_file_range(drive/f)"),
          fs_synced(drive, false, "syncfs(drive)"), removed(from, "f", f, "unlinkat(from/f)")},
         ""},
        {"a copy made durable only by syncfs of a FUSE drive",
         {added(drive, "f", copy, "openat(drive/f)"), written(copy, f, "copy_file_range(drive/f)"),
          fs_synced(drive, true, "syncfs(drive)"), synced(drive, true, "fsync(drive)"),
          removed(from, "f", f, "unlinkat(from/f)")},
         "after call 5 unlinkat(from/f): from/f is lost: its bytes at drive/f are not on disk"},
        {"a copy in a folder made, with a removal of the copy's temporary name",
         {added(drive, "f.part", copy, "openat(drive/f.part)"), written(copy, f, "write(drive/f.part)"),
          synced(copy, false, "fsync(drive/f.part)"), linked(drive, "f", copy, "linkat(drive/f)"),
          removed(drive, "f.part", copy, "unlinkat(drive/f.part)"), synced(drive, true, "fsync(drive)"),
          removed(from, "f", f, "unlinkat(from/f)")},
         ""},
        {"a rename into a folder whose own name is not on disk",
         {added(root, "new", new_folder, "mkdirat(new)", true),
          renamed(from, "f", new_folder, "f", f, "renameat2(from/f, new/f)"), synced(new_folder, true, "fsync(new)")},
         "after call 2 renameat2(from/f, new/f): from/f is lost: the folder new that holds new/f is not on disk "
         "(with each rename on disk at once)"},
        {"a rename into a folder made durable first",
         {added(root, "new", new_folder, "mkdirat(new)", true), synced(root, true, "fsync(.)"),
          renamed(from, "f", new_folder, "f", f, "renameat2(from/f, new/f)"), synced(new_folder, true, "fsync(new)")},
         ""},
        {"an item renamed into the trash before its info file's name is on disk",
         {added(trash_info, "f.trashinfo", info_file, "openat(Trash/info/f.trashinfo)"),
          written(info_file, {}, "write(Trash/info/f.trashinfo)"),
          synced(info_file, false, "fsync(Trash/info/f.trashinfo)"),
          renamed(from, "f", trash_files, "f", f, "renameat2(from/f, Trash/files/f)"),
          synced(trash_files, true, "fsync(Trash/files)")},
         "after call 4 renameat2(from/f, Trash/files/f): from/f is lost: its info file Trash/info/f.trashinfo is "
         "not on disk (with each rename on disk at once)"},
        {"an item renamed into the trash once its info file is on disk",
         {added(trash_info, "f.trashinfo", info_file, "openat(Trash/info/f.trashinfo)"),
          written(info_file, {}, "write(Trash/info/f.trashinfo)"),
          synced(info_file, false, "fsync(Trash/info/f.trashinfo)"), synced(trash_info, true, "fsync(Trash/info)"),
          renamed(from, "f", trash_files, "f", f, "renameat2(from/f, Trash/files/f)")},
         ""},
        {"a file that passes through a temporary name, the last rename not on disk",
         {renamed(from, "f", to, "f.part", f, "renameat2(from/f, to/f.part)"), synced(to, true, "fsync(to)"),
          renamed(to, "f.part", to, "f", f, "renameat2(to/f.part, to/f)")},
         "after call 1 renameat2(from/f, to/f.part): from/f is lost: it is only at to/f.part, neither its old place "
         "nor its new one (with each rename on disk at once)"},
        {"a rename on one disk, its folder never synced",
         {renamed(from, "f", to, "f", f, "renameat2(from/f, to/f)")}, ""},
        {"a copy on the same disk, its source removed before its name is on disk",
         {added(to, "f", near_copy, "openat(to/f)"), written(near_copy, f, "write(to/f)"),
          synced(near_copy, false, "fsync(to/f)"), removed(from, "f", f, "unlinkat(from/f)"),
          synced(to, true, "fsync(to)")},
         "after call 4 unlinkat(from/f): from/f is lost: its name to/f is not on disk"},
    };
    for (const trace_case& c : cases) {
        std::vector<disk_call> calls = c.calls;
        for (std::size_t i = 0; i < calls.size(); ++i) calls[i].number = static_cast<long>(i + 1);
        const std::vector<crash_loss> losses = judge_crash_states(small_tree(), calls);
        const std::string first = losses.empty() ? "" : describe_loss(losses.front());
        EXPECT_EQ(first, c.first_loss) << c.name << "\n" << describe_losses(losses);
    }
}

// --- real runs -----------------------------------------------------------------------------

enum class disks { one_ext4, two_ext4, exfat, ntfs };

const char* disks_name(disks d) {
    switch (d) {
    case disks::one_ext4: return "on one ext4 disk";
    case disks::two_ext4: return "across two ext4 disks";
    case disks::exfat: return "onto an exFAT drive";
    case disks::ntfs: return "onto an NTFS drive";
    }
    return "?";
}

struct profile_file {
    const char* path;  // below Documents ("D/...") or LocalAppData ("L/...")
    const char* bytes;
};

struct profile {
    const char* name;
    std::vector<profile_file> files;
    std::vector<const char*> empty_folders;  // below Documents
    bool database = false;  // the first 0.9.4 beta's user-1.db with its -wal and -shm
    // The plan folders that lie on the second disk, below Documents.
    std::vector<const char*> second_disk_at;
    bool trash_made_before = false;  // the home trash and its two folders exist, on disk
};

const profile sound_banks{"the sound-bank move",
                          {{"D/Tivalde/Lark/Sound Banks/Kick.wav", "kick"},
                           {"D/Tivalde/Lark/Sound Banks/Snare.wav", "snare"},
                           {"D/Tivalde/Summit/Sound Banks/Pad.wav", "pad"},
                           {"D/Tivalde/Summit/Sound Banks/Empty.wav", ""}},
                          {},
                          false,
                          {"Tivalde/Sound Banks"}};

// The same, with a file in the way that the clash's Yes sends to the trash to make room.
profile sound_banks_with_a_clash() {
    profile p = sound_banks;
    p.name = "the sound-bank move, Yes to a file in the way";
    p.files.push_back({"D/Tivalde/Sound Banks/Kick.wav", "an older kick"});
    return p;
}

const profile database_unit{"the database unit", {}, {}, true, {"Tivalde/Summit Beta/Databases"}};

// What scripts/demo.sh makes.
const profile demo{"the demo's profile",
                   {{"D/Tivalde/Lark Beta/Database/history-1.db", "old Lark database\n"},
                    {"D/Tivalde/Lark Beta/Database/history-1.db-journal", "sample\n"},
                    {"D/Tivalde/Summit Beta/Database/user-1.db", "old Summit database\n"},
                    {"D/Tivalde/Summit Beta/Database/user-1.db-wal", "sample\n"},
                    {"D/Tivalde/Lark/Sound Banks/Kick.wav", "sample\n"},
                    {"D/Tivalde/Summit/Sound Banks/Pad.wav", "sample\n"},
                    {"D/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json", "{\"theme\": \"dark\"}\n"},
                    {"D/Tivalde Beta/Summit/0.9/user-1.db", "first 0.9.4 beta database\n"},
                    {"D/Tivalde Beta/Summit/Cache/thumbs.bin", "sample\n"},
                    {"L/Kelvor/Tivalde/Lark/settings.json", "sample\n"},
                    {"L/Kelvor/Tivalde/Summit Beta/cache.bin", "sample\n"},
                    {"L/Kelvor/Tivalde/Crash Dumps/crash-1.dmp", "sample\n"},
                    {"L/Kelvor/Tivalde Alpha/old.txt", "sample\n"}},
                   {"Tivalde/Summit Beta/Cropped Audio"},
                   false,
                   {"Tivalde/Sound Banks", "Tivalde/Summit Beta/Databases"}};

profile demo_with_a_trash() {
    profile p = demo;
    p.name = "the demo's profile, its trash made before";
    p.trash_made_before = true;
    return p;
}

// A sandbox on a disk of its own, the profile in it, the second disks mounted.
struct recorded_world {
    sandbox sb;
    std::vector<std::unique_ptr<fuse_drive>> drives;
    std::filesystem::path images;  // the drives' image files, outside the sandbox
    std::string skip, failure;

    ~recorded_world() {
        remove_sandbox(sb);
        drives.clear();
        if (!images.empty()) remove_temp_folder(images, std::filesystem::temp_directory_path(), "tivalde-crash-");
    }
};

void build(recorded_world& w, const profile& p, disks d) {
    if (!private_mounts()) {
        w.skip = "needs root, for a disk of the test's own in a private mount namespace";
        return;
    }
    if ((d == disks::exfat || d == disks::ntfs) && !why_no_drives().empty()) {
        w.skip = why_no_drives();
        return;
    }
    sandbox_options options;
    options.own_file_system = true;
    // A sandbox whose folders have their plain names, so that the messages read short.
    for (unsigned seed = 1; seed < 100; ++seed) {
        if (!w.sb.root.empty()) remove_sandbox(w.sb);
        std::mt19937_64 rng(seed);
        w.sb = make_sandbox(rng, options);
        if (w.sb.documents == w.sb.home + "/Documents" && w.sb.local_app_data == w.sb.home + "/.local/share") break;
    }
    if (w.sb.root.empty() || w.sb.disk.empty()) {
        w.failure = "no sandbox on a disk of its own could be made";
        return;
    }
    const std::string docs = w.sb.documents;
    for (const char* at : p.second_disk_at) {
        const std::string folder = docs + "/" + at;
        if (d == disks::two_ext4) {
            if (!mount_second_file_system(w.sb, folder, ::geteuid(), second_disk::ext4)) {
                w.failure = "cannot mount an ext4 image at " + folder;
                return;
            }
        } else if (d == disks::exfat || d == disks::ntfs) {
            if (w.images.empty()) w.images = make_temp_folder(std::filesystem::temp_directory_path(), "tivalde-crash-");
            const std::string image = (w.images / ("drive" + std::to_string(w.drives.size()) + ".img")).string();
            w.drives.push_back(std::make_unique<fuse_drive>(d == disks::exfat ? drive_kind::exfat : drive_kind::ntfs,
                                                            image, folder));
            if (!w.drives.back()->error.empty()) {
                w.failure = w.drives.back()->error;
                return;
            }
            w.sb.mounts.push_back(folder);
            w.sb.other_trashes.push_back({folder + "/.Trash-" + std::to_string(::geteuid()), folder});
        }
    }
    for (const profile_file& file : p.files) {
        const std::string path = file.path;
        const std::string base = path[0] == 'D' ? docs : w.sb.local_app_data;
        write_file(base + path.substr(1), file.bytes);
    }
    for (const char* folder : p.empty_folders) std::filesystem::create_directories(docs + "/" + folder);
    if (p.trash_made_before)
        for (const char* folder : {"/files", "/info"}) std::filesystem::create_directories(w.sb.trash + folder);
    if (p.database) {
        database_made db;
        db.path = docs + "/Tivalde Beta/Summit/0.9/user-1.db";
        db.state = database_state::wal;
        db.rows = 3;
        std::filesystem::create_directories(std::filesystem::path(db.path).parent_path());
        if (!make_database(db, 0))
            w.failure = "cannot make the SQLite database: it needs /usr/bin/python3 with its sqlite3 module "
                        "(Debian python3)";
    }
}

// Runs the whole program on the profile, OK to the welcome and Yes to every question and every
// clash, and judges every crash state of the run.
constexpr disks every_disk[] = {disks::one_ext4, disks::two_ext4, disks::exfat, disks::ntfs};

void expect_no_crash_state_loses(const profile& p, const std::vector<disks>& on = {std::begin(every_disk),
                                                                                    std::end(every_disk)}) {
    for (const disks d : on) {
        recorded_world w;
        build(w, p, d);
        if (!w.skip.empty()) GTEST_SKIP() << w.skip;
        ASSERT_EQ(w.failure, "") << p.name << " " << disks_name(d);
        std::vector<std::string> trashes{w.sb.trash};
        for (const auto& [folder, top] : w.sb.other_trashes) trashes.push_back(folder);
        const start_tree start = read_start_tree(w.sb.root, trashes);

        run_setup setup;
        setup.box_answers.push_back(IDOK);
        for (int i = 0; i < 40; ++i) {
            setup.box_answers.push_back(IDYES);
            setup.terminal_lines += "y\n";  // a clash of the move
        }
        setup.clock_stands = true;
        setup.no_disk_sync = true;  // the model judges the syncs; the disk need not wait for them
        setup.record_disk_calls = true;
        const run_record r = run_program(w.sb, setup);
        ASSERT_TRUE(r.exited) << p.name << " " << disks_name(d) << ": the run did not end";
        EXPECT_EQ(r.exit_code, 0) << p.name << " " << disks_name(d) << "\n" << r.out << r.err;
        EXPECT_FALSE(r.unexpected_box) << p.name << " " << disks_name(d);
        ASSERT_FALSE(r.disk_calls.empty()) << p.name << " " << disks_name(d) << ": nothing recorded";

        std::vector<disk_call> calls = r.disk_calls;
        for (disk_call& c : calls)  // the calls name their files below the sandbox, as the losses do
            for (std::size_t at; (at = c.call.find(w.sb.root + "/")) != std::string::npos;)
                c.call.erase(at, w.sb.root.size() + 1);
        const std::vector<crash_loss> losses = judge_crash_states(start, calls);
        EXPECT_TRUE(losses.empty()) << p.name << " " << disks_name(d) << ", the sandbox at " << w.sb.root << ": "
                                    << describe_losses(losses);
    }
}

TEST(crash_states, the_sound_bank_move_loses_nothing_at_any_cut) { expect_no_crash_state_loses(sound_banks); }
TEST(crash_states, a_yes_that_replaces_a_file_in_the_way_loses_nothing_at_any_cut) {
    expect_no_crash_state_loses(sound_banks_with_a_clash());
}
TEST(crash_states, the_database_unit_loses_nothing_at_any_cut) { expect_no_crash_state_loses(database_unit); }
TEST(crash_states, the_demos_whole_run_loses_nothing_at_any_cut) { expect_no_crash_state_loses(demo); }
TEST(crash_states, the_demos_whole_run_into_a_trash_made_before_loses_nothing_at_any_cut) {
    expect_no_crash_state_loses(demo_with_a_trash(), {disks::one_ext4});
}

}  // namespace
}  // namespace lost
