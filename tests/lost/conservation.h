// Conservation: every item that existed before a run is, after it, exactly one of: still in
// place, where a move of the plan put it, or in the trash under an info file that names its old
// place; nothing appeared or changed anywhere else; the trash holds no item without its info
// file and what it held before is untouched.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/lost/sandbox.h"
#include "tests/lost/trash_view.h"
#include "tests/lost/tree_snapshot.h"

namespace lost {

// A move the plan may make: a single item (and what is below it) to `target` or into it when
// it is a folder, or (`contents`) the non-folders directly inside `source` into `target`.
struct move_rule {
    bool contents = false;
    std::string source;
    std::string target;
};

std::vector<move_rule> plan_moves(const plan_bases& bases);

struct world {
    tree items;  // the whole sandbox
    std::map<std::string, trash_entry> trash;  // every watched trash, keyed by the item's path
    std::vector<std::string> trash_folders;
};

world observe(const sandbox& sb);

enum class placement_kind { in_place, moved, trashed };

struct placement {
    placement_kind kind = placement_kind::in_place;
    std::string at;          // where the item is now
    std::string trash_name;  // for trashed items: the entry (its files/ path)
    std::string trashed_as;  // for trashed items: the Path the info file names
};

struct conservation_result {
    std::vector<std::string> problems;
    std::map<std::string, placement> placements;  // every item outside the trash from before
    // Every place an item could be: more than one only for look-alikes (empty files, links
    // with the same target), which cannot be told apart on disk.
    std::map<std::string, std::vector<placement>> alternatives;
    std::vector<std::string> info_without_item;   // new info files whose item never arrived
    std::vector<std::string> new_trash_entries;   // entries (files/ paths) that are new
    int partial_copies = 0;  // tolerated after a kill: a copy left half made in a target folder
    int duplicates = 0;      // tolerated after a kill: a file whole at its target and its source
};

// `moves` are the plan's; the moves back of the companions that the database unit takes as its
// own at its target (database_unit.h) are added to them, judged from `before`.
// `clean`: nothing was injected, so an info file without its item is a fault too.
// `cleanup_may_fail`: the process was killed, or every system call failed from some point on,
// so the layer's own clean-up may not have run. A move across file systems copies, renames the
// copy into place and only then removes the source: a half-made copy under the layer's temporary
// name, or a file both at its target and still at its source, loses nothing and is tolerated.
conservation_result check_conservation(const sandbox& sb, const world& before, const world& after,
                                       const std::vector<move_rule>& moves, bool clean,
                                       bool cleanup_may_fail = false);

}  // namespace lost
