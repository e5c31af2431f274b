/*
 * Reads a trash folder into a map of entries and judges the form of their info files. read_trash
 * joins what it finds under files/ and info/ by name, and parse_info fills in the raw path, the
 * date and the resolved original place. info_file_fault works on those stored fields alone, so it
 * needs an entry that read_trash has already filled.
 */
#include "tests/lost/trash_view.h"

#include "tests/lost/folder_names.h"
#include "tests/lost/text_forms.h"
#include "tests/support/percent_decoding.h"
#include "tests/support/test_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <optional>
#include <sstream>
#include <vector>

namespace lost {
namespace {

constexpr char info_suffix[] = ".trashinfo";

bool ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool upper_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The slash counts as unreserved, so separators stand unencoded. Taking an unsigned char keeps
// std::isalnum defined for bytes above 0x7F.
bool unreserved(unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '_' || c == '~' || c == '/' || c == '-';
}

// Leaves original empty when there is no Path= line or it cannot be decoded. With the topdir /m,
// "Path=a%20b" gives the original place "/m/a b".
void parse_info(trash_entry& e) {
    std::istringstream lines(e.info_text);
    std::string line;
    bool path_seen = false, date_seen = false;
    while (std::getline(lines, line)) {
        // The first occurrence of a key wins, as the readers do.
        if (!path_seen && line.rfind("Path=", 0) == 0) {
            e.raw_path = line.substr(5);
            path_seen = true;
        } else if (!date_seen && line.rfind("DeletionDate=", 0) == 0) {
            e.deletion_date = line.substr(13);
            date_seen = true;
        }
    }
    std::optional<std::string> decoded_path = path_seen ? percent_decoded(e.raw_path) : std::nullopt;
    if (decoded_path) {
        std::string& decoded = *decoded_path;
        if (!e.topdir.empty() && !decoded.empty() && decoded[0] != '/') decoded = e.topdir + "/" + decoded;
        // An info file may name the item by a path with "//" or ".." in it, which is still its place.
        e.original = resolved_form(decoded);
    }
}

bool date_form(const std::string& d) {
    // Each 'd' stands for any digit and the other characters for themselves, 19 in all. Only the
    // shape is compared, not the range of the month or hour.
    static const char form[] = "dddd-dd-ddTdd:dd:dd";
    if (d.size() != sizeof form - 1) return false;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(d[i])) : d[i] != form[i])
            return false;
    }
    return true;
}

}  // namespace

std::map<std::string, trash_entry> read_trash(const std::string& trash_folder, const std::string& topdir) {
    std::map<std::string, trash_entry> entries;
    // Finds or creates the entry, keyed by its place under files/ even when only an info file
    // exists. Both loops go through it, so an item and its info file meet in one entry.
    auto at = [&](const std::string& name) -> trash_entry& {
        trash_entry& e = entries[trash_folder + "/files/" + name];
        e.folder = trash_folder;
        e.name = name;
        e.topdir = topdir;
        return e;
    };
    for (const std::string& name : names_in(trash_folder + "/files")) at(name).has_item = true;
    for (const std::string& file : names_in(trash_folder + "/info")) {
        if (!ends_with(file, info_suffix)) continue;
        // sizeof counts the closing null, hence the - 1: "a.txt.trashinfo" loses 10 characters and
        // gives "a.txt".
        trash_entry& e = at(file.substr(0, file.size() - (sizeof info_suffix - 1)));
        e.has_info = true;
        e.info_text = read_file(trash_folder + "/info/" + file);
        parse_info(e);
    }
    return entries;
}

// Returns the first fault found, or an empty string when there is none.
std::string info_file_fault(const trash_entry& e) {
    if (e.info_text.rfind("[Trash Info]\n", 0) != 0) return "the first line is not [Trash Info]";
    // A "Path=" with nothing after it ends here too, so the checks below can look at the first
    // character.
    if (e.raw_path.empty()) return "no Path= line";
    for (std::size_t i = 0; i < e.raw_path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(e.raw_path[i]);
        if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2 and is cut, "%41" has size 3
            // and passes.
            if (i + 2 >= e.raw_path.size()) return "a cut %XX escape in Path=";
            const char a = e.raw_path[i + 1], b = e.raw_path[i + 2];
            if (!upper_hex(a) || !upper_hex(b))
                return "a %XX escape in Path= that is not two upper-case hex digits";
            i += 2;
        } else if (!unreserved(c)) {
            return std::string("an unencoded byte in Path=: '") + static_cast<char>(c) + "'";
        }
    }
    // An empty topdir stands for the home trash, where paths are absolute; otherwise they are
    // relative to the topdir.
    if (e.topdir.empty() && e.raw_path[0] != '/') return "Path= is not absolute in the home trash";
    if (!e.topdir.empty() && e.raw_path[0] == '/') return "Path= is not relative in a top-folder trash";
    if (e.original.empty()) return "Path= does not decode";
    const std::string p = e.original + "/";
    if (p.find("/./") != std::string::npos || p.find("/../") != std::string::npos)
        return "Path= has a . or .. component";
    if (!date_form(e.deletion_date)) return "DeletionDate= is not YYYY-MM-DDThh:mm:ss";
    return "";
}

}  // namespace lost
