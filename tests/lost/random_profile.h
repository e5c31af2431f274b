// A random user profile in a sandbox: the plan's fixed paths, each missing, in place, of the
// wrong kind (a file where a folder is expected or the reverse) or a symbolic link, mixed with
// random extra files and folders, empty folders, links inside and pointing outside, read-only
// items, names that are not ASCII or close to the length limit (and long ones that are not
// UTF-8, which clash at the merge target), name clashes at the move targets, real SQLite
// databases at the old betas' database paths, leftovers in the trash, and look-alike relative
// paths in the current folder.
#pragma once

#include <random>
#include <vector>

#include "tests/lost/sandbox.h"
#include "tests/lost/sqlite_databases.h"

namespace lost {

struct profile_counts {
    int files = 0;
    int folders = 0;
    int links = 0;
    std::vector<database_made> databases;  // real SQLite databases, with rows to read back
};

// `rich` puts nearly every plan path in place, most with content.
profile_counts build_profile(const sandbox& sb, std::mt19937_64& rng, bool rich);

}  // namespace lost
