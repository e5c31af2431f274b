#include "tests/lost/database_unit.h"

#include <optional>

namespace lost {
namespace {

const char* const database_source = "Tivalde Beta/Summit/0.9/user-1.db";
const char* const database_target = "Tivalde/Summit Beta/Databases/0.9/user-1.db";
// In the order the unit moves them, ahead of the database.
const char* const companions[] = {"-journal", "-wal", "-shm"};

}  // namespace

std::vector<move_rule> companions_taken_back(const tree& before, const plan_bases& bases) {
    const std::string source = bases.Documents + "/" + database_source;
    const std::string target = bases.Documents + "/" + database_target;
    auto kind_at = [&](const std::string& p) {
        const auto it = before.find(p);
        return it == before.end() ? std::optional<entry_kind>() : std::optional<entry_kind>(it->second.kind);
    };
    // The unit's "file" is anything but a folder; a link, which may point at a folder, is taken
    // in whichever way lets more happen, so that the judge never calls a move of the unit wrong.
    auto is_file = [&](const std::string& p) {
        const auto kind = kind_at(p);
        return kind && *kind != entry_kind::folder;
    };
    // A unit that has a database to move and no file at its new place.
    if (!is_file(source) || kind_at(target)) return {};
    std::vector<move_rule> back;
    bool taking = true;  // until a companion beside the database is one to move
    for (const char* suffix : companions) {
        const auto there = kind_at(target + suffix);
        const auto beside = kind_at(source + suffix);
        if (taking && there && *there != entry_kind::folder && (!beside || *beside != entry_kind::folder)) {
            back.push_back({false, target + suffix, source + suffix});
            // At both places it is the one in flight, and the last taken.
            if (beside) taking = false;
            continue;
        }
        // Anything else at a companion's new place stops the whole unit before anything moves.
        if (there) return {};
        if (beside && *beside != entry_kind::folder && *beside != entry_kind::link) taking = false;
    }
    return back;
}

}  // namespace lost
