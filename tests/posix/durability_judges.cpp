#include "tests/posix/durability_judges.h"

#include <sys/stat.h>

#include <map>
#include <utility>

#include "tests/posix/power_cut_model.h"

namespace power_cut {
namespace {

namespace fs = std::filesystem;

// What `path` names now; {} when nothing.
file_id now_at(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino};
}

// The run's calls on the model, each step's landing as the worst case has it: a rename's new
// name, too, waits for a sync of its folder.
struct judged {
    const std::vector<disk_call>& calls;
    model m;
    std::vector<long> land;

    explicit judged(const std::vector<disk_call>& c)
        : calls(c), m(build_model(start_tree{}, c)), land(landings(m, true)) {}

    bool landed(std::size_t i, std::size_t k) const { return land[i] <= static_cast<long>(k); }

    // The node `path` names now; -1 when the run never reached it.
    int node_now(const fs::path& path) const {
        const file_id id = now_at(path);
        const auto it = m.live.find(id);
        return id == file_id{} || it == m.live.end() ? -1 : it->second;
    }

    // Whether the bytes of file `n` are on disk at step `k`: it was synced since it was made
    // and since each write to it.
    bool bytes_on_disk(int n, std::size_t k) const {
        for (std::size_t i = 0; i < k; ++i) {
            const step& s = m.steps[i];
            const bool gives_bytes = s.change == disk_change::written || s.change == disk_change::made || s.fresh;
            if (s.object == n && gives_bytes && landing(m, i, -1, n) > static_cast<long>(k)) return false;
        }
        return true;
    }
};

// The folder and the name a step gives its object; folder -1 when it names none.
std::pair<int, std::string> named_place(const step& s) {
    if (s.change == disk_change::name_added) return {s.dir, s.name};
    if (s.change == disk_change::renamed) return {s.new_dir, s.new_name};
    return {-1, ""};
}

// The last step before `k` that put a name at `name` in `dir`; -1 when none did.
long naming_step(const model& m, int dir, const std::string& name, std::size_t k) {
    for (std::size_t j = k; j-- > 0;) {
        const auto [d, n] = named_place(m.steps[j]);
        if (d == dir && n == name) return static_cast<long>(j);
    }
    return -1;
}

bool is_trash_files(const fs::path& folder) {
    const std::string trash = folder.parent_path().filename().string();
    return folder.filename() == "files" &&
           (trash == "Trash" || trash.rfind(".Trash", 0) == 0 || folder.parent_path().parent_path().filename() == ".Trash");
}

}  // namespace

bool made_folder(const std::vector<disk_call>& calls, const fs::path& folder) {
    const file_id id = now_at(folder);
    for (const disk_call& c : calls)
        if (c.change == disk_change::name_added && c.fresh && c.folder && c.object == id) return true;
    return false;
}

std::vector<std::string> names_in_fresh_folders(const std::vector<disk_call>& calls) {
    const judged j(calls);
    std::vector<std::string> problems;
    std::map<int, std::size_t> made_at;  // a folder the run made, and the step that made it
    for (std::size_t k = 0; k < j.m.steps.size(); ++k) {
        const step& s = j.m.steps[k];
        const auto [into, name] = named_place(s);
        if (const auto it = made_at.find(into); it != made_at.end() && !j.landed(it->second, k))
            problems.push_back(name + " went into " + j.m.steps[it->second].name +
                               " before that folder's name was durable");
        if (s.fresh && j.m.nodes[static_cast<std::size_t>(s.object)].folder) made_at[s.object] = k;
    }
    return problems;
}

std::vector<std::string> trash_entries_not_durable(const std::vector<disk_call>& calls) {
    const judged j(calls);
    std::vector<std::string> problems;
    std::map<std::pair<int, std::string>, std::size_t> freed;  // an item's old place, and the step into the trash
    std::map<int, std::size_t> linked_in;  // an item linked into a trash, its old name not yet gone
    for (std::size_t k = 0; k < j.m.steps.size(); ++k) {
        const step& s = j.m.steps[k];
        const auto [into, name] = named_place(s);
        if (const auto it = freed.find({into, name}); it != freed.end() && !j.landed(it->second, k))
            problems.push_back(name + " took the place of an item before its name in the trash was durable");
        if (s.change == disk_change::name_removed)
            if (const auto it = linked_in.find(s.object); it != linked_in.end()) freed[{s.dir, s.name}] = it->second;
        const bool moved_in = s.change == disk_change::renamed || (s.change == disk_change::name_added && !s.fresh);
        const fs::path folder = s.change == disk_change::renamed ? calls[s.call].new_dir_path : calls[s.call].dir_path;
        if (!moved_in || !is_trash_files(folder)) continue;
        const int info_folder = j.node_now(folder.parent_path() / "info");
        const long info = info_folder < 0 ? -1 : naming_step(j.m, info_folder, name + ".trashinfo", k);
        if (info < 0 || !j.bytes_on_disk(j.m.steps[static_cast<std::size_t>(info)].object, k))
            problems.push_back(name + ": its info file's bytes were not durable");
        if (info < 0 || !j.landed(static_cast<std::size_t>(info), k))
            problems.push_back(name + ": its info file's name was not durable");
        if (s.change == disk_change::renamed)
            freed[{s.dir, s.name}] = k;
        else
            linked_in[s.object] = k;
    }
    return problems;
}

std::vector<std::string> sources_removed_too_soon(const std::vector<disk_call>& calls, const fs::path& from,
                                                  const fs::path& to) {
    const judged j(calls);
    const int source = j.node_now(from), target = j.node_now(to);
    if (source < 0 || target < 0)
        return {"the run never reached " + (source < 0 ? from : to).string() + ", a folder that is there now"};
    std::vector<std::string> problems;
    for (std::size_t k = 0; k < j.m.steps.size(); ++k) {
        const step& s = j.m.steps[k];
        if (s.change != disk_change::name_removed || s.dir != source) continue;
        const long copy = naming_step(j.m, target, s.name, k);
        if (copy < 0 || !j.bytes_on_disk(j.m.steps[static_cast<std::size_t>(copy)].object, k))
            problems.push_back(s.name + " went before its copy's bytes were durable");
        if (copy < 0 || !j.landed(static_cast<std::size_t>(copy), k))
            problems.push_back(s.name + " went before its copy's name was durable");
    }
    return problems;
}

}  // namespace power_cut
