// What a power cut after a call of a recorded run may leave, under the strict model the layer
// assumes, in one place for every judge of it:
// - a file's bytes are on disk once that file was fsynced after its last write, or its whole
//   file system was synced; a FUSE daemon (exFAT, NTFS: statfs f_type 0x65735546) is not trusted
//   to pass a syncfs on;
// - a new name (a created file, a link, a folder, a rename's new name) is on disk once its
//   folder was fsynced after it, or its file system synced (again, not through FUSE);
// - a removal may be on disk as soon as it is made;
// - a rename is atomic: the old name or the new one.
#pragma once

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "tests/posix/disk_calls.h"

namespace power_cut {

// The tree before the run: everything on disk, every name durable.
struct start_entry {
    file_id dir;
    std::string name;
    file_id object;
    bool folder = false;
};
struct start_tree {
    file_id root;
    std::vector<start_entry> entries;
    // The trash folders (each holding files/ and info/), as paths below the root ("a/b/Trash").
    std::vector<std::string> trashes;
};

// A file or folder of the model: one life of an inode number.
struct node {
    file_id key;
    bool folder = false;
    bool at_start = false;
    int copy_of = -1;  // the node its bytes were copied from
    bool written = false;
};

// A recorded call, its files and folders as nodes.
struct step {
    disk_change change;
    int object = -1, dir = -1, new_dir = -1, from = -1;
    std::string name, new_name;
    std::uint64_t dev = 0;  // fs_synced
    bool fuse = false;
    bool fresh = false;     // name_added: of a new file, folder or link
    std::size_t call = 0;   // index into the recorded calls
};

using folder_entries = std::map<int, std::map<std::string, int>>;

struct model {
    std::vector<node> nodes;
    std::map<file_id, int> live;  // what each inode number names now
    folder_entries start;
    std::vector<step> steps;
    std::vector<std::string> trashes;

    int add(const file_id& key, bool folder, bool at_start);
    int id(const file_id& key, bool folder = false);
    // The node a copy's bytes first came from.
    int origin(int n) const;
};

// The model of a run from the tree before it (an empty one where no judge needs it: the
// folders are then known from the calls alone).
model build_model(const start_tree& start, const std::vector<disk_call>& calls);

constexpr long never = LONG_MAX;

// The first step after `i` that puts on disk what `i` did to folder `dir` (its names) or to
// file `file` (its bytes); `never` when none does.
long landing(const model& m, std::size_t i, int dir, int file);

// When each step is on disk. A rename is atomic, so there are two worst cases: each rename not
// yet on disk until its new folder is synced (`renames_late`), or each rename on disk at once.
std::vector<long> landings(const model& m, bool renames_late);

}  // namespace power_cut
