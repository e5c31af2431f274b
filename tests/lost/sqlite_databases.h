// Real SQLite databases in a profile, made by the system's Python and its sqlite3 module, and
// read back with the sqlite3 program after a run: a kept database must give every committed
// row, wherever the run left it.
#pragma once

#include <string>
#include <vector>

#include "tests/lost/conservation.h"

namespace lost {

enum class database_state {
    wal,          // committed rows that live only in the write-ahead log (never checkpointed)
    hot_journal,  // a writer killed mid-transaction: its rollback journal must undo it
};

struct database_made {
    std::string path;  // the database file
    database_state state = database_state::wal;
    int rows = 0;      // committed rows, each 100 bytes
    std::string made_from;  // the database it is a copy of, with its companions
};

// Makes the database at `path` (its companions beside it); false when it could not be made.
// Databases of other `variant`s hold other bytes, so that a profile's databases can be told apart.
bool make_database(database_made& db, int variant);

// The databases that a run left in place or moved, each read back from a copy of it and its
// companions at its new place: every committed row must be there, and no other. `read` counts
// the databases read back.
// `apart_may_remain`: the run was killed, or every system call or every platform call failed
// from some point on, so a database may still be at its old place with companions that its move
// took ahead of it to the new place, and nothing brought them back; it is read with them from
// there.
std::vector<std::string> check_databases(const std::vector<database_made>& made, const conservation_result& kept,
                                         int& read, bool apart_may_remain = false);

// Every database together with the companions it had before the runs (journal, WAL, shared
// memory), wherever the runs left it: in place, moved or in the trash; and each reads back every
// committed row there. `read` counts the databases read back.
std::vector<std::string> check_database_units(const std::vector<database_made>& made, const world& before,
                                              const conservation_result& kept, int& read);

}  // namespace lost
