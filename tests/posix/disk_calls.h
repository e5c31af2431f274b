// A change a system call of the layer made to the disk, as the recorder notes it and the power-cut
// model reads it: what it names by device and inode, so that the model follows a file through
// its renames and links, and the folders by path, for the judgements that know a folder by name
// (a trash's files folder).
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace power_cut {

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
    std::string dir_path, new_dir_path;  // `dir` and `new_dir` by path, their links resolved
};

}  // namespace power_cut
