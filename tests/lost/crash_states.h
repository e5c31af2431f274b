// The states a power cut may leave, after each call of a recorded run, under a strict model of
// what reaches the disk:
// - a file's bytes are on disk once that file was fsynced after its last write, or its whole
//   file system was synced; a FUSE daemon (exFAT, NTFS) is not trusted to pass a syncfs on;
// - a new name (a created file, a link, a folder, a rename's new name) is on disk once its
//   folder was fsynced after it, or its file system synced (again, not through FUSE);
// - a removal may be on disk as soon as it is made;
// - a rename is atomic: the old name or the new one;
// - a name inside a folder whose own name never reached the disk is lost with that folder.
// Each crash state is judged by conservation: every file there at the start is whole at its old
// place, at the place where the run leaves it (or its copy) in the end, or in a trash's files
// folder with its info file whole beside it.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace lost {

// A file or folder as the kernel names it (device and inode). The model tells apart the files
// that reuse an inode number after another was removed.
struct file_id {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    auto operator<=>(const file_id&) const = default;
};

enum class disk_change {
    made,           // a file with no name yet (an unnamed temporary file)
    name_added,     // `name` in folder `dir` now names `object`
    name_removed,   // `name` in `dir` is gone
    renamed,        // `name` in `dir` is now `new_name` in `new_dir`
    written,        // bytes of `object` changed (from those of `from`, when copied)
    file_synced,    // fsync of a file
    folder_synced,  // fsync of a folder
    fs_synced,      // syncfs of the file system `object.dev` (`fuse`: one that ignores it)
};

// One change a call made, as recorded while the run went on.
struct disk_call {
    long number = 0;   // which call of the run, counted as the fault sweeps count
    std::string call;  // the call and what it names, for a failure message
    disk_change change = disk_change::written;
    file_id object;
    bool fresh = false;   // name_added: the object is new (a created file, folder or link)
    bool folder = false;  // the object is a folder
    file_id dir;
    std::string name;
    file_id new_dir;
    std::string new_name;
    // written: the file the bytes were read from ({} when none); made, or name_added of a fresh
    // file: the file it may become a copy of, when it is never written (an empty file's copy)
    file_id from;
    bool fuse = false;    // fs_synced
};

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

// Reads the tree below `root` with lstat; `trashes` are absolute paths below it.
start_tree read_start_tree(const std::string& root, const std::vector<std::string>& trashes);

// A file that one crash state loses.
struct crash_loss {
    long number = 0;   // the call after which the power is cut
    std::string call;  // that call
    std::string file;  // the file lost, below the root
    std::string why;
};

// Every crash state after every call, judged; the losses in call order (one for each file at
// each crash point).
std::vector<crash_loss> judge_crash_states(const start_tree& start, const std::vector<disk_call>& calls);

// One loss as a line: "after call 3 unlinkat(from/f): from/f is lost: its name to/f is not on disk".
std::string describe_loss(const crash_loss& loss);
// The losses as a short message: how many crash points lose files, the first calls and files.
std::string describe_losses(const std::vector<crash_loss>& losses, std::size_t shown = 6);

}  // namespace lost
