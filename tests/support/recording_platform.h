// The recording test table, the one fake platform of every suite and of the fuzz target: it
// stands in the seam, records every platform call in one ordered event list (together with the
// diagnostic lines the run writes), answers message boxes from a script, gives scripted answers
// to queries and shell calls, and injects faults. Whatever is not scripted goes to the wrapped
// table (a real backend), or gets a "nothing there" answer when no table is wrapped.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/win32_api.h"
#include "tests/support/utf_text.h"

namespace rec {

struct box_call {
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    bool owner_null = true;
};

struct shell_call {
    UINT wFunc = 0;
    std::u16string from;  // the raw pFrom buffer up to and including the NUL that ends the list
    std::u16string to;    // the same for pTo; empty when pTo was null
    bool to_null = true;
    FILEOP_FLAGS fFlags = 0;
    bool owner_null = true;
    bool mappings_null = true;
    bool title_null = true;
    std::u16string title;
};

struct known_folder_answer {
    HRESULT result = S_OK;
    std::u16string path;  // what the platform hands back on success
};

struct shell_answer {
    int result = 0;
    bool aborted = false;
};

struct script {
    // Answers for the boxes, in the order they are shown. A box past the end fails the test.
    std::deque<int> box_answers;

    // Known folders by name ("FOLDERID_Documents" ...). An unlisted folder goes to the wrapped
    // table, or fails with E_FAIL when none is wrapped.
    std::map<std::string, known_folder_answer> folders;

    // Attribute answers by the exact path queried. Unlisted: wrapped table, else
    // `other_attributes`.
    std::map<std::u16string, DWORD> attributes;
    DWORD other_attributes = INVALID_FILE_ATTRIBUTES;

    // What GetLastError answers after a failed attribute query. A query of a path listed here
    // fails with that code (whatever `attributes` says); a faulted query fails with
    // `fault_attribute_error`; any other answer of INVALID_FILE_ATTRIBUTES from the script
    // reads as ERROR_FILE_NOT_FOUND. A wrapped table's own code is passed on.
    std::map<std::u16string, DWORD> attribute_errors;
    DWORD fault_attribute_error = 5;  // ERROR_ACCESS_DENIED

    // Emptiness answers by the exact path tested. Unlisted: wrapped table, else `other_empty`.
    std::map<std::u16string, BOOL> empty_folders;
    BOOL other_empty = 0;

    // Answers of SHFileOperationW by its 1-based call number. Unlisted: wrapped table, else
    // `other_shell_answer`.
    std::map<int, shell_answer> shell_answers;
    shell_answer other_shell_answer;

    // What SHCreateDirectoryExW answers. Unscripted: the wrapped table makes the folder, else
    // `other_folder_result`; an unwrapped success makes the path read as a folder from then on
    // (unless `attributes` lists it). A faulted call answers `fault_folder_result`.
    int other_folder_result = 0;  // ERROR_SUCCESS
    int fault_folder_result = 5;  // ERROR_ACCESS_DENIED

    // Faults by the 1-based number of the platform call in the whole run (every function
    // counts). From `fail_from_call` on, every call fails. A failing query returns its failure
    // value (INVALID_FILE_ATTRIBUTES, FALSE, E_FAIL, box 0); a failing shell call returns
    // `fault_result` with no abort, and never reaches the wrapped table.
    std::set<int> fail_calls;
    int fail_from_call = 0;
    int fault_result = 0x75;

    // Without a wrapped table, the wide alphabetic test counts every code unit as a letter
    // (otherwise only A to Z and a to z).
    bool every_unit_alphabetic = false;

    // From this many shell calls on (1-based; 0: never), the run reads as asked to stop, as
    // after a signal. Unscripted, a wrapped table is asked. Reading it is not recorded.
    int stop_after_shell_call = 0;
    // With `stop_after_shell_call`: the stop reads as asked in the progress window, not by a
    // signal.
    bool stop_asked_in_window = false;

    // The bin's name the platform answers. Unscripted: the wrapped table's, else the Windows one.
    std::optional<std::u16string> recycle_bin_name;

    // Called after each recorded shell call (not a faulted one), before it returns: lets a test
    // show the call's effect on the scripted answers, such as a folder that is now empty.
    std::function<void(const shell_call&)> after_shell;
};

// Installs the recording table with a fresh script and an empty record. `wrapped` may be null.
// Also captures std::cout and std::cerr, so every diagnostic line lands in the event list.
void install(const platform_api* wrapped = nullptr);
// Restores the previous table and the streams.
void uninstall();

script& the_script();

// Every call and line in order, one string each:
//   box <type hex> <caption> | <text>          MessageBoxW
//   folder <name> <flags hex>                  SHGetKnownFolderPath
//   free                                       CoTaskMemFree of a non-null buffer
//   attrs <path>                               GetFileAttributesW
// (GetLastError reads the code the last attribute query left; it is neither counted nor listed.)
//   empty? <path>                              PathIsDirectoryEmptyW
//   alpha <code unit hex>                      IsCharAlphaW
//   shell <FO_DELETE|FO_MOVE|...> <from> [-> <to>]   SHFileOperationW
//   mkdir <path>                               SHCreateDirectoryExW
//   out: <line>    err: <line>                 a diagnostic line (bytes as written)
const std::vector<std::string>& events();
// The events without the ones whose kind is listed (for example {"alpha", "free"}).
std::vector<std::string> events_without(const std::set<std::string>& kinds);
// The paths of the attribute queries, in order, as the platform received them.
const std::vector<std::u16string>& attribute_queries();
const std::vector<box_call>& boxes();
const std::vector<shell_call>& shell_calls();
// Diagnostic bytes written so far on each stream (newlines included).
const std::string& out_bytes();
const std::string& err_bytes();
// How many platform calls the run made.
int call_count();
// Frees made against buffers that SHGetKnownFolderPath handed out, and buffers never freed.
int buffers_outstanding();

// How the table reports a misuse by the code under test: an unexpected box, a lookup for
// another user, a record that enters the shell with its abort flag set, a release of a buffer
// the platform never handed out. The test suites link recording_failures_gtest.cpp, which
// fails the running test; the fuzz target links recording_failures_abort.cpp, which aborts.
void report_failure(const std::string& what);

// RAII: install on construction, uninstall on destruction.
struct scope {
    explicit scope(const platform_api* wrapped = nullptr) { install(wrapped); }
    ~scope() { uninstall(); }
    scope(const scope&) = delete;
    scope& operator=(const scope&) = delete;
};

}  // namespace rec
