/*
 * Holds the paths of the plan as relative rows and lists, and turns them into absolute paths once
 * a caller says where the base folders lie. The table is built on first use: fixed rows, widened
 * with database files put together from three small arrays. The changeable, removable and target
 * paths come from separate lists, and nothing here checks those against the table, so a path added
 * to one may have to be added to the other.
 */
#include "tests/lost/plan_paths.h"

namespace lost {
namespace {

using enum plan_base;

// The six database files of an old beta; each has four companions the plan removes.
const char* const database_files[] = {"history-1", "library-1", "metacache-1", "peakcache-1",
                                      "user-1", "Preferences"};
// Paired by index with database_files, so both arrays need the same length and order: index 0
// gives history-1.db, index 5 Preferences.json. The loop in build() takes its bound from the other
// array alone.
const char* const database_extensions[] = {".db", ".db", ".db", ".db", ".db", ".json"};
// Joined to the bare name, not to the name with its extension: history-1 gives history-1.db-wal
// and history-1.bak, and Preferences gives Preferences.db-wal although its own file ends in .json.
const char* const companion_suffixes[] = {".db-journal", ".db-shm", ".db-wal", ".bak"};

std::vector<plan_path> build() {
    std::vector<plan_path> rows = {
        {Documents, "Tivalde", true},
        {Documents, "Tivalde/Lark", true},
        {Documents, "Tivalde/Lark/Sound Banks", true},
        {Documents, "Tivalde/Lark Beta", true},
        {Documents, "Tivalde/Lark Beta/Sound Banks", true},
        {Documents, "Tivalde/Lark Beta/Database", true},
        {Documents, "Tivalde/Summit", true},
        {Documents, "Tivalde/Summit/Sound Banks", true},
        {Documents, "Tivalde/Summit Beta", true},
        {Documents, "Tivalde/Summit Beta/Sound Banks", true},
        {Documents, "Tivalde/Summit Beta/Database", true},
        {Documents, "Tivalde/Summit Beta/Cropped Audio", true},
        {Documents, "Tivalde/Summit Beta/Extracted Audio", true},
        {Documents, "Tivalde/Summit Beta/Recorded Audio", true},
        {Documents, "Tivalde/Summit Beta/Settings", true},
        {Documents, "Tivalde/Summit Beta/Settings/0.9.4", true},
        {Documents, "Tivalde/Summit Beta/Settings/0.9.4/settings-1.json", false},
        {Documents, "Tivalde/Summit Beta/Databases", true},
        {Documents, "Tivalde/Summit Beta/Databases/0.9", true},
        {Documents, "Tivalde/Summit Beta/Databases/0.9/user-1.db", false},
        {Documents, "Tivalde/Summit Beta/Databases/0.9/user-1.db-journal", false},
        {Documents, "Tivalde/Summit Beta/Databases/0.9/user-1.db-wal", false},
        {Documents, "Tivalde/Summit Beta/Databases/0.9/user-1.db-shm", false},
        {Documents, "Tivalde/Common", true},
        {Documents, "Tivalde/Common/Sound Banks", true},
        {Documents, "Tivalde/Sound Banks", true},
        {Documents, "Tivalde Alpha", true},
        {Documents, "Tivalde Beta", true},
        {Documents, "Tivalde Beta/Summit", true},
        {Documents, "Tivalde Beta/Summit/0.9", true},
        {Documents, "Tivalde Beta/Summit/0.9/0.9.4", true},
        {Documents, "Tivalde Beta/Summit/0.9/0.9.4/settings-1.json", false},
        {Documents, "Tivalde Beta/Summit/0.9/user-1.db", false},
        {Documents, "Tivalde Beta/Summit/0.9/user-1.db-journal", false},
        {Documents, "Tivalde Beta/Summit/0.9/user-1.db-wal", false},
        {Documents, "Tivalde Beta/Summit/0.9/user-1.db-shm", false},
        {Documents, "Tivalde Beta/Summit/Cache", true},
        {LocalAppData, "Kelvor", true},
        {LocalAppData, "Kelvor/Tivalde", true},
        {LocalAppData, "Kelvor/Tivalde/Lark", true},
        {LocalAppData, "Kelvor/Tivalde/Lark Beta", true},
        {LocalAppData, "Kelvor/Tivalde/Summit", true},
        {LocalAppData, "Kelvor/Tivalde/Summit Beta", true},
        {LocalAppData, "Kelvor/Tivalde/Summit Beta/0.9", true},
        {LocalAppData, "Kelvor/Tivalde/Crash Dumps", true},
        {LocalAppData, "Kelvor/Tivalde Alpha", true},
        {LocalAppData, "Kelvor/Tivalde Beta", true},
        {ProgramFilesX86, "Kelvor", true},
        {ProgramFilesX86, "Kelvor/Tivalde Lark Beta", true},
        {ProgramFilesX86, "Kelvor/Tivalde Lark Beta/Tivalde.exe", false},
        {ProgramFilesX86, "Kelvor/Tivalde Summit Beta", true},
        {ProgramFilesX86, "Kelvor/Tivalde Summit Beta/Tivalde.exe", false},
    };
    // The database files and their companions, after their folders.
    std::vector<plan_path> all;
    // A second vector takes the result, because adding to rows inside this loop could move its
    // elements and leave the loop's iterators and the reference rel dangling.
    for (const plan_path& row : rows) {
        all.push_back(row);
        const std::string& rel = row.relative;
        // Whole paths are compared, so Tivalde/Summit Beta/Databases, one letter longer, is not
        // widened here. Both names that match are rows under Documents, so the base can be fixed
        // below.
        if (rel != "Tivalde/Lark Beta/Database" && rel != "Tivalde/Summit Beta/Database") continue;
        for (std::size_t i = 0; i < std::size(database_files); ++i) {
            // Five rows for each name: i = 0 under Tivalde/Lark Beta/Database gives history-1.db,
            // then history-1 with .db-journal, .db-shm, .db-wal and .bak. Six names make 30 rows
            // for each of the two folders.
            all.push_back({Documents, rel + "/" + database_files[i] + database_extensions[i], false});
            for (const char* suffix : companion_suffixes)
                all.push_back({Documents, rel + "/" + database_files[i] + suffix, false});
        }
    }
    return all;
}

// Recycled or moved from, with everything below; or created by a move.
const char* const documents_changeable[] = {
    "Tivalde/Lark Beta/Database", "Tivalde/Summit Beta/Database",
    "Tivalde/Summit Beta/Cropped Audio", "Tivalde/Summit Beta/Extracted Audio",
    "Tivalde/Summit Beta/Recorded Audio",
    "Tivalde/Lark/Sound Banks", "Tivalde/Lark Beta/Sound Banks", "Tivalde/Summit/Sound Banks",
    "Tivalde/Summit Beta/Sound Banks", "Tivalde/Common/Sound Banks", "Tivalde/Sound Banks",
    "Tivalde Beta/Summit", "Tivalde/Summit Beta/Settings", "Tivalde/Summit Beta/Databases",
};
// Folders the plan removes only when empty: they may go, but only as empty folders.
const char* const documents_removable_when_empty[] = {
    "Tivalde Alpha", "Tivalde Beta", "Tivalde/Common", "Tivalde/Lark Beta", "Tivalde/Summit Beta",
    "Tivalde",
};
// The inner folder stands first, as Kelvor can only become empty once Kelvor/Tivalde is gone.
const char* const local_removable_when_empty[] = {"Kelvor/Tivalde", "Kelvor"};
// The first entry is a folder, the others single files. Each lies at or below an entry of
// documents_changeable; a new target has to as well, or changeable_paths() would not cover it.
const char* const documents_move_targets[] = {
    "Tivalde/Sound Banks",
    "Tivalde/Summit Beta/Settings/0.9.4/settings-1.json",
    "Tivalde/Summit Beta/Databases/0.9/user-1.db",
    "Tivalde/Summit Beta/Databases/0.9/user-1.db-journal",
    "Tivalde/Summit Beta/Databases/0.9/user-1.db-wal",
    "Tivalde/Summit Beta/Databases/0.9/user-1.db-shm",
};
// Kelvor and Kelvor/Tivalde are left out: an entry covers all that lies below it, so either would
// also cover folders that no other entry names.
const char* const local_changeable[] = {
    "Kelvor/Tivalde/Lark", "Kelvor/Tivalde/Lark Beta", "Kelvor/Tivalde/Summit",
    "Kelvor/Tivalde/Summit Beta", "Kelvor/Tivalde/Crash Dumps", "Kelvor/Tivalde Alpha",
    "Kelvor/Tivalde Beta",
};

}  // namespace

const std::vector<plan_path>& plan_paths() {
    static const std::vector<plan_path> rows = build();
    return rows;
}

// There is no default case, so a compiler that checks switches over enums can point here when a
// base is added.
std::string base_folder(plan_base base, const plan_bases& bases) {
    switch (base) {
        case Documents: return bases.Documents;
        case LocalAppData: return bases.LocalAppData;
        case ProgramFilesX86: return bases.ProgramFilesX86;
    }
    return "";
}

// The slash is added here, so a base comes without one at its end: /d and Tivalde/Lark give
// /d/Tivalde/Lark. An empty base would give /Tivalde/Lark, a path from the root.
std::string absolute(const plan_path& p, const plan_bases& bases) {
    return base_folder(p.base, bases) + "/" + p.relative;
}

// Nothing under ProgramFilesX86 is returned, although the table has rows there, so no change below
// that base is covered.
std::vector<std::string> changeable_paths(const plan_bases& bases) {
    std::vector<std::string> out;
    for (const char* rel : documents_changeable) out.push_back(bases.Documents + "/" + rel);
    for (const char* rel : local_changeable) out.push_back(bases.LocalAppData + "/" + rel);
    return out;
}

std::vector<std::string> removable_when_empty(const plan_bases& bases) {
    std::vector<std::string> out;
    for (const char* rel : documents_removable_when_empty) out.push_back(bases.Documents + "/" + rel);
    for (const char* rel : local_removable_when_empty) out.push_back(bases.LocalAppData + "/" + rel);
    return out;
}

std::vector<std::string> move_targets(const plan_bases& bases) {
    std::vector<std::string> out;
    for (const char* rel : documents_move_targets) out.push_back(bases.Documents + "/" + rel);
    return out;
}

}  // namespace lost
