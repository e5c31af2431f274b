// The calls of a run that make names, remove them or make them durable, recorded through the
// system-call table in the order they ran, with the paths they touched; and the judgements a
// power cut makes of that order, under the strict model the layer assumes: a file's bytes are
// on disk once the file was fsynced (or its file system synced, where that counts), a new name
// once its folder was fsynced, a removal at once.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

enum class step_kind { mkdir, create, rename, link, unlink, fsync, syncfs };

struct journal_step {
    step_kind kind;
    fs::path path;  // the name made, removed or synced; a rename's or link's new name
    fs::path from;  // a rename's or link's old name; empty for a link of a descriptor
};

// Records every successful call of those kinds from construction to destruction, when the
// table is put back.
struct call_journal {
    std::vector<journal_step> steps;
    call_journal();
    ~call_journal();
    call_journal(const call_journal&) = delete;
    call_journal& operator=(const call_journal&) = delete;
};

// A name made in a folder that the run made itself, before that folder's own name was durable
// (its parent fsynced after the mkdir): a power cut then puts the name in lost+found.
std::vector<std::string> names_in_fresh_folders(const call_journal& j, bool syncfs_counts = true);

// An item renamed into a trash's files/ before its info file's bytes and name were durable, or
// whose old place took a new name before its name in files/ was durable.
std::vector<std::string> trash_entries_not_durable(const call_journal& j);

// A file removed from `from` before the file of its name in `to` had durable bytes and a durable
// name. Where `syncfs_counts` is false (a FUSE target), only fsyncs of the file count.
std::vector<std::string> sources_removed_too_soon(const call_journal& j, const fs::path& from, const fs::path& to,
                                                  bool syncfs_counts);
