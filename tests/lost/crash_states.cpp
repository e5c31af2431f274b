#include "tests/lost/crash_states.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

namespace lost {
namespace {

using power_cut::folder_entries;
using power_cut::model;
using power_cut::step;

void apply(folder_entries& entries, const step& s) {
    switch (s.change) {
    case disk_change::name_added: entries[s.dir][s.name] = s.object; break;
    case disk_change::name_removed: entries[s.dir].erase(s.name); break;
    case disk_change::renamed: {
        auto& old = entries[s.dir];
        const auto it = old.find(s.name);
        if (it != old.end() && it->second == s.object) old.erase(it);
        entries[s.new_dir][s.new_name] = s.object;
        break;
    }
    default: break;
    }
}

// A tree as reachable from the root: each node's paths, and what each path names.
struct image {
    std::map<int, std::vector<std::string>> paths;
    std::map<std::string, int> at;
};

image reach(const folder_entries& entries) {
    image img;
    std::vector<std::pair<int, std::string>> todo{{0, ""}};
    std::set<int> seen{0};
    while (!todo.empty()) {
        const auto [folder, path] = todo.back();
        todo.pop_back();
        const auto it = entries.find(folder);
        if (it == entries.end()) continue;
        for (const auto& [name, n] : it->second) {
            const std::string p = path.empty() ? name : path + "/" + name;
            img.paths[n].push_back(p);
            img.at[p] = n;
            if (seen.insert(n).second) todo.push_back({n, p});
        }
    }
    return img;
}

bool below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

struct judge_point {
    const model& m;
    const std::vector<long>& land;
    std::size_t now;  // the last step that happened
    const std::map<int, std::vector<std::size_t>>& writes;

    bool whole(int n) const {
        const auto it = writes.find(n);
        if (it == writes.end()) return true;
        for (const std::size_t w : it->second)
            if (land[w] > static_cast<long>(now)) return false;
        return true;
    }
    bool in_a_trash(const std::string& path) const {
        return std::any_of(m.trashes.begin(), m.trashes.end(), [&](const std::string& t) { return below(path, t); });
    }
    // "" when `path` in a trash is a place a file may be found at; else what is missing there:
    // only files/NAME with its info file whole beside it will do.
    std::string missing_for(const image& img, const std::string& path) const {
        for (const std::string& t : m.trashes) {
            if (!below(path, t) || below(path, t + "/info")) continue;
            const std::string files = t + "/files";
            if (!below(path, files)) return "it is in the trash but not in its files folder";
            const std::string rest = path.substr(files.size() + 1);
            const std::string info = t + "/info/" + rest.substr(0, rest.find('/')) + ".trashinfo";
            const auto it = img.at.find(info);
            if (it == img.at.end() || !whole(it->second)) return "its info file " + info + " is not on disk";
            return "";
        }
        return "";
    }
};

// Why a file that the run holds at `path` now is not found there after the cut.
std::string explain(const judge_point& j, const image& cut, const std::string& path, int n) {
    const auto it = cut.at.find(path);
    if (it != cut.at.end() && it->second == n) {
        if (!j.whole(n)) return "its bytes at " + path + " are not on disk";
        const std::string missing = j.missing_for(cut, path);
        if (!missing.empty()) return missing;
        return "it is only at " + path + ", neither its old place nor its new one";
    }
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (!cut.at.count(path.substr(0, slash)))
            return "the folder " + path.substr(0, slash) + " that holds " + path + " is not on disk";
    return "its name " + path + " is not on disk";
}

}  // namespace

start_tree read_start_tree(const std::string& root, const std::vector<std::string>& trashes) {
    start_tree t;
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0) return t;
    t.root = {st.st_dev, st.st_ino};
    for (const std::string& trash : trashes)
        if (below(trash, root)) t.trashes.push_back(trash.substr(root.size() + 1));
    std::vector<std::pair<std::string, file_id>> todo{{root, t.root}};
    while (!todo.empty()) {
        const auto [path, id] = todo.back();
        todo.pop_back();
        DIR* d = ::opendir(path.c_str());
        if (!d) continue;
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string p = path + "/" + name;
            struct stat s {};
            if (::lstat(p.c_str(), &s) != 0) continue;
            const file_id child{s.st_dev, s.st_ino};
            t.entries.push_back({id, name, child, S_ISDIR(s.st_mode)});
            if (S_ISDIR(s.st_mode)) todo.push_back({p, child});
        }
        ::closedir(d);
    }
    return t;
}

std::vector<crash_loss> judge_crash_states(const start_tree& start, const std::vector<disk_call>& calls) {
    const model m = build_model(start, calls);
    std::map<int, std::vector<std::size_t>> writes;
    for (std::size_t i = 0; i < m.steps.size(); ++i)
        if (m.steps[i].change == disk_change::written) writes[m.steps[i].object].push_back(i);
    std::map<int, std::vector<int>> copies;  // each file at the start, with every copy of it
    for (std::size_t n = 0; n < m.nodes.size(); ++n) {
        const int from = m.origin(static_cast<int>(n));
        if (m.nodes[static_cast<std::size_t>(from)].at_start && !m.nodes[n].folder)
            copies[from].push_back(static_cast<int>(n));
    }
    const image at_start = reach(m.start);
    // Where each file may be found outside a trash: its old place, or where the run leaves it
    // or a copy of it in the end.
    folder_entries end = m.start;
    for (const step& s : m.steps) apply(end, s);
    const image at_end = reach(end);
    std::map<int, std::set<std::string>> places;
    for (const auto& [file, all] : copies) {
        places[file].insert(at_start.paths.at(file).begin(), at_start.paths.at(file).end());
        for (const int n : all)
            if (const auto p = at_end.paths.find(n); p != at_end.paths.end())
                places[file].insert(p->second.begin(), p->second.end());
    }
    const std::vector<long> late = landings(m, true), early = landings(m, false);

    std::vector<crash_loss> losses;
    folder_entries now = m.start;  // every change made so far, as the running system sees it
    for (std::size_t k = 0; k < m.steps.size(); ++k) {
        apply(now, m.steps[k]);
        if (k + 1 < m.steps.size() && calls[m.steps[k + 1].call].number == calls[m.steps[k].call].number) continue;
        const image seen = reach(now);
        std::set<int> lost_here;
        for (const std::vector<long>* land : {&late, &early}) {
            folder_entries cut = m.start;
            for (std::size_t i = 0; i <= k; ++i)
                if ((*land)[i] <= static_cast<long>(k)) apply(cut, m.steps[i]);
            const image img = reach(cut);
            const judge_point j{m, *land, k, writes};
            for (const auto& [file, all] : copies) {
                if (lost_here.count(file)) continue;
                bool found = false;
                for (const int n : all) {
                    const auto p = img.paths.find(n);
                    if (p == img.paths.end() || !j.whole(n)) continue;
                    for (const std::string& path : p->second)
                        if (j.in_a_trash(path) ? j.missing_for(img, path).empty() : places[file].count(path) > 0)
                            found = true;
                }
                if (found) continue;
                lost_here.insert(file);
                crash_loss loss;
                const disk_call& c = calls[m.steps[k].call];
                loss.number = c.number;
                loss.call = c.call;
                loss.file = at_start.paths.at(file).front();
                loss.why = "the run holds it nowhere";
                for (const int n : all) {
                    const auto p = seen.paths.find(n);
                    if (p == seen.paths.end()) continue;
                    loss.why = explain(j, img, p->second.front(), n);
                    if (land == &early) loss.why += " (with each rename on disk at once)";
                    break;
                }
                losses.push_back(loss);
            }
        }
    }
    return losses;
}

std::string describe_loss(const crash_loss& l) {
    return "after call " + std::to_string(l.number) + " " + l.call + ": " + l.file + " is lost: " + l.why;
}

std::string describe_losses(const std::vector<crash_loss>& losses, std::size_t shown) {
    if (losses.empty()) return "";
    std::set<long> points;
    std::set<std::string> files;
    for (const crash_loss& l : losses) {
        points.insert(l.number);
        files.insert(l.file);
    }
    std::string text = std::to_string(points.size()) + " crash points lose files (calls " +
                       std::to_string(*points.begin()) + " to " + std::to_string(*points.rbegin()) + "), " +
                       std::to_string(files.size()) + " files in all:\n";
    std::set<std::string> told;
    for (const crash_loss& l : losses) {
        if (told.size() >= shown) break;
        if (!told.insert(l.file).second) continue;
        text += "  " + describe_loss(l) + "\n";
    }
    return text;
}

}  // namespace lost
