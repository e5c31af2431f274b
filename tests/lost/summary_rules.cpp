/*
 * Builds the table that ties each summary line to the file actions that can account for it.
 * summary_rules derives absolute paths from the two base folders and pairs the text of a line with
 * a list of evidences, while companions_of supplies the longer lists for the database leftovers.
 * Everything is put together as plain strings, without looking at the disk, so a listed path need
 * not exist.
 */
#include "tests/lost/summary_rules.h"

namespace lost {
namespace {

const char* const database_files[] = {"history-1", "library-1", "metacache-1", "peakcache-1",
                                      "user-1", "Preferences"};
// The suffix follows the bare name, so the backup form is history-1.bak, not history-1.db.bak.
const char* const companion_suffixes[] = {".db-journal", ".db-shm", ".db-wal", ".bak"};

std::vector<evidence> companions_of(const std::string& folder) {
    std::vector<evidence> out;
    for (const char* file : database_files)
        for (const char* suffix : companion_suffixes)
            out.push_back({evidence_kind::recycle, folder + "/" + file + suffix, ""});
    return out;
}

}  // namespace

std::vector<summary_rule> summary_rules(const plan_bases& b) {
    // The slash is added here, so the paths below go straight on with a folder name.
    const std::string D = b.Documents + "/";
    const std::string L = b.LocalAppData + "/";
    // The one target shared by all five sound bank folders that are merged.
    const std::string banks = D + "Tivalde/Sound Banks";
    using enum evidence_kind;
    // A removal has no destination, so its target stays empty.
    auto recycled = [](const std::string& p) { return evidence{recycle, p, ""}; };
    auto emptied = [](const std::string& p) { return evidence{recycle_if_empty, p, ""}; };
    // Here the target is the folder that receives the contents; the two plain move evidences below
    // give the full new path of a single file instead.
    auto merged = [&](const std::string& p) { return evidence{move_contents, p, banks}; };
    // A path alone does not tell its line: Tivalde/Lark Beta/Database is under one line as recycle
    // and under "Empty database folders removed" as recycle_if_empty, so the kind has to be
    // compared too.
    return {
        {"Old Tivalde Lark database removed", {recycled(D + "Tivalde/Lark Beta/Database")}},
        {"Old Tivalde Lark application data removed", {recycled(L + "Kelvor/Tivalde/Lark")}},
        {"Old Tivalde Lark Beta application data removed", {recycled(L + "Kelvor/Tivalde/Lark Beta")}},
        {"Old Tivalde Summit Beta database removed", {recycled(D + "Tivalde/Summit Beta/Database")}},
        {"Old Tivalde Summit application data removed", {recycled(L + "Kelvor/Tivalde/Summit")}},
        {"Old Tivalde Summit Beta application data removed",
         {recycled(L + "Kelvor/Tivalde/Summit Beta")}},
        {"Empty folders removed",
         {emptied(L + "Kelvor/Tivalde"), emptied(L + "Kelvor"), emptied(D + "Tivalde Beta/Summit")}},
        {"Tivalde Lark Sound Banks moved", {merged(D + "Tivalde/Lark/Sound Banks")}},
        {"Tivalde Lark Beta Sound Banks moved", {merged(D + "Tivalde/Lark Beta/Sound Banks")}},
        {"Tivalde Summit Sound Banks moved", {merged(D + "Tivalde/Summit/Sound Banks")}},
        {"Tivalde Summit Beta Sound Banks moved", {merged(D + "Tivalde/Summit Beta/Sound Banks")}},
        {"Old Common Sound Banks moved", {merged(D + "Tivalde/Common/Sound Banks")}},
        {"Empty Sound Bank folders removed",
         {emptied(D + "Tivalde/Lark/Sound Banks"), emptied(D + "Tivalde/Lark Beta/Sound Banks"),
          emptied(D + "Tivalde/Summit/Sound Banks"), emptied(D + "Tivalde/Summit Beta/Sound Banks"),
          emptied(D + "Tivalde/Common/Sound Banks")}},
        {"Old Tivalde Lark Beta leftovers cleaned up", companions_of(D + "Tivalde/Lark Beta/Database")},
        {"Old Tivalde Summit Beta leftovers cleaned up",
         companions_of(D + "Tivalde/Summit Beta/Database")},
        {"Old Tivalde Summit Beta document folders cleaned up",
         {emptied(D + "Tivalde/Summit Beta/Cropped Audio"),
          emptied(D + "Tivalde/Summit Beta/Extracted Audio"),
          emptied(D + "Tivalde/Summit Beta/Recorded Audio"),
          emptied(D + "Tivalde/Summit Beta/Database")}},
        {"Old Tivalde Beta crash dumps removed", {recycled(L + "Kelvor/Tivalde/Crash Dumps")}},
        {"Obsolete folders removed",
         {recycled(L + "Kelvor/Tivalde/Summit Beta/0.9"), recycled(L + "Kelvor/Tivalde Alpha"),
          recycled(L + "Kelvor/Tivalde Beta")}},
        {"First Summit Beta 0.9.4 settings moved",
         {{move, D + "Tivalde Beta/Summit/0.9/0.9.4/settings-1.json",
           D + "Tivalde/Summit Beta/Settings/0.9.4/settings-1.json"}}},
        {"First Summit Beta 0.9.4 user database moved",
         {{move, D + "Tivalde Beta/Summit/0.9/user-1.db", D + "Tivalde/Summit Beta/Databases/0.9/user-1.db"}}},
        {"First Summit Beta 0.9.4 data removed", {recycled(D + "Tivalde Beta/Summit/0.9")}},
        {"First Summit Beta 0.9.4 cache removed", {recycled(D + "Tivalde Beta/Summit/Cache")}},
        {"Empty database folders removed",
         {emptied(D + "Tivalde/Lark Beta/Database"), emptied(D + "Tivalde/Summit Beta/Database")}},
        {"Empty Tivalde documents folders removed",
         {emptied(D + "Tivalde Alpha"), emptied(D + "Tivalde Beta"), emptied(D + "Tivalde/Common"),
          emptied(D + "Tivalde/Lark Beta"), emptied(D + "Tivalde/Summit Beta"), emptied(D + "Tivalde")}},
    };
}

}  // namespace lost
