#pragma once

#include <string>

// True when the path, its separators normalised and one trailing separator removed, names an
// existing folder (or device). One attribute query at most; the argument is never changed.
bool directory_exists(const std::u16string& path);

// True when the path, exactly as given, names an existing item that is not a folder.
bool file_exists(const std::u16string& path);

// What one attribute query says of the path, exactly as given. `missing` only where the query
// failed with "file not found" or "path not found"; `unknown` where it failed for another reason
// (access denied, a failing disk), and the item may be there.
enum class item_state { missing, file, folder, unknown };
item_state query_item(const std::u16string& path);

// True when one query cannot rule out a file at the path: it names a file, or the query failed
// without saying "not found".
bool file_may_exist(const std::u16string& path);
