// What a folder tree holds, as seen by lstat: every entry below a root with its kind, size,
// content hash, mode and link target. Links are recorded, never followed.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace lost {

enum class entry_kind { file, folder, link, other };

struct entry {
    entry_kind kind = entry_kind::other;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;  // of the content; of the target text for a link
    unsigned mode = 0;       // permission bits
    std::string link_target;
};

// Keyed by absolute path; the root itself is included.
using tree = std::map<std::string, entry>;

tree snapshot(const std::string& root);
// The snapshot of several roots at once (a missing root adds nothing).
tree snapshot_all(const std::initializer_list<std::string>& roots);

// Same kind, and for files and links the same size, content and target.
bool same_item(const entry& a, const entry& b);
// same_item and the same permission bits.
bool unchanged(const entry& a, const entry& b);

std::string describe(const entry& e);

// True when `path` is `root` or lies below it.
bool is_at_or_below(const std::string& path, const std::string& root);
// The part of `path` below `root` ("" for the root itself); `path` must be at or below it.
std::string relative_to(const std::string& path, const std::string& root);
std::string parent_of(const std::string& path);
std::string name_of(const std::string& path);

}  // namespace lost
