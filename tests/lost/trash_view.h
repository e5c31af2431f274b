// The content of a freedesktop.org trash folder: every files/NAME and info/NAME.trashinfo, paired
// by NAME, with the info file read the way the listing and restore tools read it.
#pragma once

#include <map>
#include <string>

namespace lost {

struct trash_entry {
    bool has_item = false;      // files/NAME exists (as anything)
    bool has_info = false;      // info/NAME.trashinfo exists
    std::string info_text;      // the info file's bytes
    std::string original;       // Path= decoded; empty when missing or undecodable
    std::string raw_path;       // Path= as written
    std::string deletion_date;  // DeletionDate= as written
};

// Keyed by NAME. A trash folder that does not exist gives an empty map.
std::map<std::string, trash_entry> read_trash(const std::string& trash_folder);

// Why the info file is not what the listing and restore tools need for a home trash, or ""
// when it is: the header, an absolute Path= with every byte outside A-Za-z0-9._~/- encoded as
// %XX in upper case, no "." or ".." component, and DeletionDate= as YYYY-MM-DDThh:mm:ss.
std::string info_file_fault(const trash_entry& e);

// %XX decoding; false on a malformed escape.
bool percent_decode(const std::string& in, std::string& out);

}  // namespace lost
