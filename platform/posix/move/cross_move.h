// A move across file systems, entry by entry into a batch, so that many files share one sync:
//   1. the clash question, before anything is copied;
//   2. each file copied into an unnamed file in the target folder (O_TMPFILE; a temporary name
//      only where the file system has none), with its mode and times;
//   3. one syncfs of the target for the whole batch (on a FUSE drive, an fsync of each copy);
//   4. each copy linked into place without replacing anything (a file that a Yes replaces goes
//      to the trash just before); a second name of a source that has several becomes a second
//      name of the file that arrived, where the target has links;
//   5. one fsync of the target folder;
//   6. each source removed, unless it changed since it was copied: then its copy goes again.
// An entry that fails leaves the source where it was and the target as it was.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/move/file_identity.h"
#include "platform/posix/move/move_job.h"
#include "platform/posix/trash/trash.h"

namespace posix {

enum class copy_kind { unnamed, named, link };

struct cross_entry {
    std::string name;
    std::string to_name;
    struct stat before {};  // the source as it was when its copy began
    copy_kind kind = copy_kind::unnamed;
    int fd = -1;            // the copy (unnamed and named)
    std::string temp_name;  // named
    struct stat copy {};    // named: the copy as it was made
    std::string link_target;
    bool replace = false;   // Yes to a clash: the file in the way goes as the copy goes in
    std::optional<trashed_item> displaced;  // where that file went
    bool placed = false;
};

struct cross_batch {
    int from_fd = -1;
    const std::string* from_dir = nullptr;  // the path of `from_fd`, for the trash
    const place* to = nullptr;
    bool across = false;  // set at the first EXDEV: every later entry would meet it too
    std::vector<cross_entry> entries;
    std::uint64_t bytes = 0;
    std::set<std::string> names;  // target and temporary names in use by the batch
    // Kept across flushes, for the whole folder: the names this move put into the target, and
    // for a source with other names, the first of its names that arrived.
    std::set<std::string> arrived;
    std::map<file_identity, std::string> linked_names;
    bool target_has_links = true;
    bool swept = false;  // unfinished copies of killed runs cleared from the target
    cross_batch(const place& from, const place& target) : from_fd(from.dir_fd), from_dir(&from.dir_path), to(&target) {}
    ~cross_batch();
    cross_batch(const cross_batch&) = delete;
    cross_batch& operator=(const cross_batch&) = delete;
};

// Copies one entry of the source folder into the batch (or fails it), flushing the batch first
// when it is full. `type` is the listing's DT_* for the entry, or DT_UNKNOWN. `displaced` is
// a file in the way that a Yes already sent to the trash.
void cross_add(move_job& job, cross_batch& batch, const std::string& name, unsigned char type,
               const std::string& to_name, std::optional<trashed_item> displaced);

// Steps 3 to 6 for every entry in the batch, which is then empty.
void cross_flush(move_job& job, cross_batch& batch);

}  // namespace posix
