#include "tests/posix/power_cut_model.h"

namespace power_cut {

int model::add(const file_id& key, bool folder, bool at_start) {
    nodes.push_back({key, folder, at_start, -1, false});
    live[key] = static_cast<int>(nodes.size()) - 1;
    return live[key];
}

int model::id(const file_id& key, bool folder) {
    const auto it = live.find(key);
    return it != live.end() ? it->second : add(key, folder, false);
}

int model::origin(int n) const {
    for (int hops = 0; n >= 0 && nodes[static_cast<std::size_t>(n)].copy_of >= 0 && hops < 64; ++hops)
        n = nodes[static_cast<std::size_t>(n)].copy_of;
    return n;
}

model build_model(const start_tree& start, const std::vector<disk_call>& calls) {
    model m;
    m.trashes = start.trashes;
    m.add(start.root, true, true);
    for (const start_entry& e : start.entries) {
        const int dir = m.id(e.dir, true);
        const auto known = m.live.find(e.object);
        const int object = known != m.live.end() ? known->second : m.add(e.object, e.folder, true);
        m.start[dir][e.name] = object;
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const disk_call& c = calls[i];
        step s;
        s.change = c.change;
        s.call = i;
        s.name = c.name;
        s.new_name = c.new_name;
        s.fresh = c.change == disk_change::name_added && c.fresh;
        if (c.change == disk_change::made || s.fresh)
            s.object = m.add(c.object, c.folder, false);
        else if (c.change == disk_change::fs_synced)
            s.dev = c.object.dev;
        else
            s.object = m.id(c.object, c.folder);
        if (c.change == disk_change::name_added || c.change == disk_change::name_removed ||
            c.change == disk_change::renamed)
            s.dir = m.id(c.dir, true);
        if (c.change == disk_change::renamed) s.new_dir = m.id(c.new_dir, true);
        if (c.from != file_id{}) s.from = m.id(c.from);
        // A file's first write says what it copies; until then, what was in hand when it was made.
        if (c.change == disk_change::written) {
            node& n = m.nodes[static_cast<std::size_t>(s.object)];
            if (!n.at_start && !n.written) n.copy_of = s.from != s.object ? s.from : -1;
            n.written = true;
        }
        if (s.object >= 0 && s.from >= 0 && !c.folder && (c.change == disk_change::made || s.fresh))
            m.nodes[static_cast<std::size_t>(s.object)].copy_of = s.from;
        s.fuse = c.fuse;
        m.steps.push_back(s);
    }
    return m;
}

long landing(const model& m, std::size_t i, int dir, int file) {
    const std::uint64_t dev = m.nodes[static_cast<std::size_t>(dir >= 0 ? dir : file)].key.dev;
    for (std::size_t j = i + 1; j < m.steps.size(); ++j) {
        const step& s = m.steps[j];
        if (s.change == disk_change::fs_synced && !s.fuse && s.dev == dev) return static_cast<long>(j);
        if (dir >= 0 && s.change == disk_change::folder_synced && s.object == dir) return static_cast<long>(j);
        if (file >= 0 && s.change == disk_change::file_synced && s.object == file) return static_cast<long>(j);
    }
    return never;
}

std::vector<long> landings(const model& m, bool renames_late) {
    std::vector<long> at(m.steps.size(), 0);
    for (std::size_t i = 0; i < m.steps.size(); ++i) {
        const step& s = m.steps[i];
        switch (s.change) {
        case disk_change::name_added: at[i] = landing(m, i, s.dir, -1); break;
        case disk_change::renamed: at[i] = renames_late ? landing(m, i, s.new_dir, -1) : static_cast<long>(i); break;
        case disk_change::written: at[i] = landing(m, i, -1, s.object); break;
        default: at[i] = static_cast<long>(i); break;
        }
    }
    return at;
}

}  // namespace power_cut
