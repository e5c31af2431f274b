// Fuzz target for the path functions and to_narrow. Each input is two control bytes (which
// attribute answer the query gets, and whether every code unit counts as a letter) followed by
// UTF-16LE code units: the path. Every property is checked on every input; a broken one prints
// its name and the path's code units, and aborts, so libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "log/to_narrow.h"
#include "paths/existence.h"
#include "paths/path_forms.h"
#include "platform/win32_api.h"
#include "tests/support/recording_platform.h"

namespace {

// The first control byte picks an entry by remainder: with 8 entries, a byte of 9 gives index 1,
// FILE_ATTRIBUTE_DIRECTORY. The list covers a failed query, the folder and device bits apart,
// mixtures with other bits, and 0, which is a successful query with no bit set.
const DWORD attribute_answers[] = {
    INVALID_FILE_ATTRIBUTES,
    FILE_ATTRIBUTE_DIRECTORY,
    FILE_ATTRIBUTE_DEVICE,
    FILE_ATTRIBUTE_NORMAL,
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN,
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT,
    FILE_ATTRIBUTE_REPARSE_POINT,
    0,
};

// Written out again because path_forms.cpp keeps its own copies in an unnamed namespace. A change
// to either prefix there has to be repeated here.
const std::u16string extended_prefix = u"\\\\?\\";
const std::u16string extended_unc_prefix = u"\\\\?\\UNC\\";

void require(bool holds, const char* property, const std::u16string& path) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\npath (%zu units):", property, path.size());
    // Units are printed in hexadecimal because the path may hold NULs or unpaired surrogates,
    // which would not survive as text.
    for (const char16_t unit : path) std::fprintf(stderr, " %04X", static_cast<unsigned>(unit));
    std::fprintf(stderr, "\n");
    std::abort();
}

bool starts_with(const std::u16string& s, const std::u16string& prefix) {
    // compare clamps the count to the length of s, so a string shorter than the prefix is simply
    // unequal and nothing is read past its end.
    return s.compare(0, prefix.size(), prefix) == 0;
}

// These are the characters at which strip_extension stops its backward search, so the two lists
// must agree.
bool is_path_mark(char16_t c) { return c == u'/' || c == u'\\' || c == u':'; }

// What the platform receives: a NUL-ended string, so a NUL inside the path ends it there.
std::u16string as_passed(const std::u16string& path) { return path.substr(0, path.find(u'\0')); }

// What the platform answers, as the input chose: every attribute query gets `attributes`.
struct chosen_answers {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    bool every_unit_alphabetic = false;  // else only A to Z and a to z are letters
};

// The recording table, wrapping nothing, with the chosen answers and an empty record.
void install_answers(const chosen_answers& answers) {
    rec::install();
    rec::the_script().other_attributes = answers.attributes;
    rec::the_script().every_unit_alphabetic = answers.every_unit_alphabetic;
}

// Letter tests are let through because to_long_path makes one when a long path has a colon as its
// second unit.
bool nothing_but_queries() { return rec::events_without({"attrs", "alpha"}).empty(); }

void check_to_narrow(const std::u16string& path) {
    const std::string narrow = to_narrow(path);
    // The length comes first because the loop below indexes narrow by positions in path.
    require(narrow.size() == path.size(), "to_narrow gives one byte per code unit", path);
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The cast through unsigned char keeps the comparison right whether char is signed or not:
        // unit 0x00E9 expects the byte 0xE9, while 0x0100 expects "?".
        const char expected =
            path[i] <= 0xFF ? static_cast<char>(static_cast<unsigned char>(path[i])) : '?';
        require(narrow[i] == expected, "to_narrow keeps units up to 0xFF and gives ? for others",
                path);
    }
}

void check_normalize_separators(const std::u16string& path) {
    std::u16string normal = path;
    normalize_separators(normal);
    require(normal.size() == path.size(), "normalize_separators keeps the length", path);
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t expected = path[i] == u'/' ? path_separator : path[i];
        require(normal[i] == expected, "normalize_separators changes only forward slashes", path);
    }
}

void check_to_long_path(const std::u16string& path) {
    const std::u16string long_form = to_long_path(path);
    if (path.size() < long_path_threshold) {
        require(long_form == path, "to_long_path never changes a path shorter than 260 units",
                path);
        return;
    }
    // Any of the three forms is accepted, because which one applies depends on the path's start
    // and on the letter answer the input chose.
    const bool unchanged = long_form == path;
    const bool drive_form = long_form == extended_prefix + path;
    // The share prefix takes the place of the two leading backslashes, so substr(2) drops them:
    // \\srv\share\... becomes \\?\UNC\srv\share\...
    const bool share_form = starts_with(path, u"\\\\") &&
                            long_form == extended_unc_prefix + path.substr(2);
    require(unchanged || drive_form || share_form,
            "to_long_path only puts an extended prefix before a long path", path);
    // Holds because both prefixes begin with \\?\, and to_long_path returns a long path that
    // starts that way as it is.
    require(to_long_path(long_form) == long_form, "to_long_path leaves its own result alone",
            path);
}

void check_strip_extension(const std::u16string& path) {
    const std::u16string stripped = strip_extension(path);
    // Must hold before the next step: removed is the true tail only if stripped is a prefix of
    // path, and substr would throw if stripped were the longer one.
    require(starts_with(path, stripped), "strip_extension only cuts the end", path);
    const std::u16string removed = path.substr(stripped.size());
    for (const char16_t c : removed)
        require(!is_path_mark(c),
                "strip_extension never removes a separator or anything left of the last one",
                path);
    // For "a.tar.gz" the removed part is ".gz": it starts with a dot and holds no second one.
    if (!removed.empty()) {
        require(removed[0] == u'.', "strip_extension cuts just before a dot", path);
        require(removed.find(u'.', 1) == std::u16string::npos,
                "strip_extension cuts at the last dot only", path);
    } else {
        // With nothing removed, the final name must hold no dot, and dots in folder names do not
        // count. In C:\a.b\file the last mark is at 6, so the search starts at 7 and passes over
        // the dot at 4.
        const std::size_t mark = path.find_last_of(u"/\\:");
        const std::size_t name_start = mark == std::u16string::npos ? 0 : mark + 1;
        require(path.find(u'.', name_start) == std::u16string::npos,
                "strip_extension removes the extension of a final name that has one", path);
    }
}

bool folder_answer(DWORD attributes) {
    // INVALID_FILE_ATTRIBUTES has all its bits set, so without this test a failed query would read
    // as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0;
}

// Only the folder bit rules a file out, so FILE_ATTRIBUTE_DEVICE alone satisfies both this rule
// and folder_answer.
bool file_answer(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void check_directory_exists(const std::u16string& path, const chosen_answers& answers) {
    const std::u16string before = path;
    // Installed again so that the queries counted below belong to this one call and not to an
    // earlier check.
    install_answers(answers);
    const bool exists = directory_exists(path);
    const std::vector<std::u16string>& queried = rec::attribute_queries();
    require(path == before, "directory_exists never changes the caller's string", path);
    require(queried.size() <= 1, "directory_exists queries at most once", path);
    require(nothing_but_queries(), "directory_exists makes no call but the queries", path);
    if (path.empty())
        require(queried.empty(), "directory_exists does not query an empty path", path);
    // The return also guards the last check, since back() on an empty list is undefined.
    if (queried.empty()) {
        require(!exists, "directory_exists without a query is false", path);
        return;
    }
    require(exists == folder_answer(answers.attributes),
            "directory_exists answers from the folder and device bits", path);
    // This holds for long paths too, because the extended prefixes contain backslashes only.
    require(queried.back().find(u'/') == std::u16string::npos,
            "directory_exists queries with normalised separators", path);
}

void check_file_exists(const std::u16string& path, const chosen_answers& answers) {
    const std::u16string before = path;
    install_answers(answers);
    const bool exists = file_exists(path);
    const std::vector<std::u16string>& queried = rec::attribute_queries();
    require(path == before, "file_exists never changes the caller's string", path);
    // Exactly one even for an empty path: file_exists has no early return, unlike
    // directory_exists.
    require(queried.size() == 1, "file_exists queries exactly once", path);
    require(nothing_but_queries(), "file_exists makes no call but the queries", path);
    require(exists == file_answer(answers.attributes),
            "file_exists answers from the folder bit", path);
    // A long path may gain a prefix, so only short ones are compared. as_passed cuts at the first
    // NUL: the units a, NUL, b reach the platform as "a".
    if (path.size() < long_path_threshold)
        require(queried.back() == as_passed(path),
                "file_exists queries a short path exactly as given", path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Both control bytes must be there before data[1] is read. An input of exactly two bytes tests
    // the empty path.
    if (size < 2) return 0;
    chosen_answers answers;
    answers.attributes = attribute_answers[data[0] % std::size(attribute_answers)];
    answers.every_unit_alphabetic = (data[1] & 1) != 0;
    std::u16string path;
    // The low byte comes first, so 2F 00 is a forward slash. A leftover odd byte is dropped: five
    // bytes give one unit, from bytes 2 and 3.
    for (std::size_t i = 2; i + 1 < size; i += 2)
        path.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

    // These three checks run functions that make no platform call, so no answers need to be
    // installed yet.
    check_to_narrow(path);
    check_normalize_separators(path);
    check_strip_extension(path);
    install_answers(answers);  // to_long_path may ask whether a unit is a letter
    check_to_long_path(path);
    check_directory_exists(path, answers);
    check_file_exists(path, answers);
    rec::uninstall();
    return 0;
}
