#include "tests/support/recording_platform.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <streambuf>

namespace rec {
namespace {

// Sets up no put area, so each character written arrives in overflow. After "ab\ncd" the sink
// holds prefix + "ab", pending holds "cd", and bytes holds all five characters; a line without its
// newline never becomes an event.
struct line_capture : std::streambuf {
    std::string prefix;
    std::string bytes;
    std::string pending;
    std::vector<std::string>* sink = nullptr;

    int overflow(int ch) override {
        if (ch == traits_type::eof()) return traits_type::not_eof(ch);
        const char c = static_cast<char>(ch);
        bytes.push_back(c);
        if (c == '\n') {
            sink->push_back(prefix + pending);
            pending.clear();
        } else {
            pending.push_back(c);
        }
        return ch;
    }
};

// Everything one installation records or needs for restoring. The capture buffers live in here
// too, so the standard streams must be pointed elsewhere before it is deleted.
struct state {
    const platform_api* wrapped = nullptr;
    const platform_api* previous = nullptr;
    script plan;
    std::vector<std::string> events;
    std::vector<std::u16string> attribute_queries;
    std::vector<box_call> boxes;
    std::vector<shell_call> shells;
    // Folder buffers not yet freed, kept apart by who allocated them, because ours need delete[]
    // and the wrapped table's need its own CoTaskMemFree.
    std::set<void*> our_buffers;
    std::set<void*> wrapped_buffers;
    int calls = 0;
    DWORD last_error = 0;
    // Counts faulted shell calls as well, so the keys of shell_answers do not shift when a fault
    // is injected.
    int shell_count = 0;
    line_capture out, err;
    std::streambuf* old_out = nullptr;
    std::streambuf* old_err = nullptr;
};

// Null outside install and uninstall. The table's functions and the accessors use it unchecked, so
// they may be called only in between, and references they return end with uninstall.
state* st = nullptr;

const std::u16string windows_bin_name = u"Windows Recycle Bin";

std::string hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// Counts the call and tells whether a fault is set for it.
bool faulted() {
    // Must run exactly once per call, before anything else, or later fault numbers shift. With
    // fail_calls {2} and fail_from_call 5, calls 2, 5, 6 and onwards fail while 1, 3 and 4 do not.
    ++st->calls;
    return st->plan.fail_calls.count(st->calls) != 0 ||
           (st->plan.fail_from_call > 0 && st->calls >= st->plan.fail_from_call);
}

// These names are both the keys of script::folders and the text in the events, so the two must
// stay in step with the script's spelling.
std::string folder_name(REFKNOWNFOLDERID id) {
    if (id == FOLDERID_LocalAppData) return "FOLDERID_LocalAppData";
    if (id == FOLDERID_RoamingAppData) return "FOLDERID_RoamingAppData";
    if (id == FOLDERID_Documents) return "FOLDERID_Documents";
    if (id == FOLDERID_ProgramFilesX86) return "FOLDERID_ProgramFilesX86";
    return "unknown-folder";
}

// A pFrom/pTo list up to and including the empty entry that ends it.
std::u16string raw_list(PCZZWSTR list) {
    const char16_t* p = reinterpret_cast<const char16_t*>(list);
    std::u16string raw;
    for (;;) {
        std::u16string entry(p);
        raw += entry;
        raw.push_back(u'\0');
        p += entry.size() + 1;
        if (entry.empty()) return raw;
    }
}

// c_str() stops at the first NUL, which cuts the list down to its first path.
std::u16string first_entry(const std::u16string& raw) { return std::u16string(raw.c_str()); }

int WINAPI rec_MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    const bool fault = faulted();
    box_call call{from_wide(text), from_wide(caption), type, owner == nullptr};
    st->boxes.push_back(call);
    st->events.push_back("box " + hex(type) + " " + utf8(call.caption) + " | " + utf8(call.text));
    // A faulted box is recorded but takes no scripted answer, so the next box gets the one this
    // box would have had.
    if (fault) return 0;
    if (st->plan.box_answers.empty()) {
        report_failure("unexpected box: " + utf8(call.text));
        return 0;
    }
    const int answer = st->plan.box_answers.front();
    st->plan.box_answers.pop_front();
    return answer;
}

HRESULT WINAPI rec_SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token,
                                        PWSTR* path) {
    const bool fault = faulted();
    const std::string name = folder_name(id);
    st->events.push_back("folder " + name + " " + hex(flags));
    if (token != nullptr) report_failure("the lookup must be for the current user");
    if (fault) {
        *path = nullptr;
        return E_FAIL;
    }
    auto it = st->plan.folders.find(name);
    if (it == st->plan.folders.end()) {
        if (st->wrapped) {
            const HRESULT hr = st->wrapped->SHGetKnownFolderPath(id, flags, token, path);
            // Remembered even if the lookup failed, since the caller must release whatever pointer
            // it was given.
            if (*path) st->wrapped_buffers.insert(*path);
            return hr;
        }
        *path = nullptr;
        return E_FAIL;
    }
    if (it->second.result != S_OK) {
        *path = nullptr;
        return it->second.result;
    }
    const std::u16string& value = it->second.path;
    // The path is copied into a fresh buffer for each lookup, so its release can be tracked and
    // later script changes cannot alter it.
    auto* buffer = new char16_t[value.size() + 1];
    value.copy(buffer, value.size());
    buffer[value.size()] = u'\0';
    *path = reinterpret_cast<PWSTR>(buffer);
    st->our_buffers.insert(buffer);
    return S_OK;
}

void WINAPI rec_CoTaskMemFree(LPVOID block) {
    // Counted without faulted(), and before the null check, so a null release also takes up a call
    // number.
    ++st->calls;  // a release never fails
    if (!block) return;
    st->events.push_back("free");
    // Erasing first means a second release of the same pointer is found in neither set and gets
    // reported, unless the address was handed out again meanwhile.
    if (st->our_buffers.erase(block)) {
        delete[] static_cast<char16_t*>(block);
    } else if (st->wrapped_buffers.erase(block)) {
        st->wrapped->CoTaskMemFree(block);
    } else {
        report_failure("CoTaskMemFree of a buffer the platform never handed out");
    }
}

const char* function_name(UINT f) {
    switch (f) {
        case FO_MOVE: return "FO_MOVE";
        case FO_COPY: return "FO_COPY";
        case FO_DELETE: return "FO_DELETE";
        case FO_RENAME: return "FO_RENAME";
        default: return "FO_?";
    }
}

int WINAPI rec_SHFileOperationW(LPSHFILEOPSTRUCTW op) {
    const bool fault = faulted();
    ++st->shell_count;
    shell_call call;
    call.wFunc = op->wFunc;
    call.from = raw_list(op->pFrom);
    call.to_null = op->pTo == nullptr;
    if (op->pTo) call.to = raw_list(op->pTo);
    call.fFlags = op->fFlags;
    call.owner_null = op->hwnd == nullptr;
    call.mappings_null = op->hNameMappings == nullptr;
    call.title_null = op->lpszProgressTitle == nullptr;
    if (op->lpszProgressTitle) call.title = from_wide(op->lpszProgressTitle);
    if (op->fAnyOperationsAborted != 0) report_failure("the record must enter the shell cleared");
    // Recorded before the answer is chosen, so the record shows what the caller passed in,
    // whatever the wrapped table does to the structure.
    st->shells.push_back(call);
    std::string ev = std::string("shell ") + function_name(op->wFunc) + " " +
                     utf8(first_entry(call.from));
    if (!call.to_null) ev += " -> " + utf8(first_entry(call.to));
    st->events.push_back(ev);
    // Leaves the abort flag untouched and skips after_shell, since a faulted call has no effect to
    // imitate.
    if (fault) return st->plan.fault_result;
    int result = 0;
    auto it = st->plan.shell_answers.find(st->shell_count);
    if (it != st->plan.shell_answers.end()) {
        op->fAnyOperationsAborted = it->second.aborted ? 1 : 0;
        result = it->second.result;
    } else if (st->wrapped) {
        result = st->wrapped->SHFileOperationW(op);
    } else {
        op->fAnyOperationsAborted = st->plan.other_shell_answer.aborted ? 1 : 0;
        result = st->plan.other_shell_answer.result;
    }
    // Runs after the abort flag and result are settled, so script changes made here affect only
    // later calls.
    if (st->plan.after_shell) st->plan.after_shell(call);
    return result;
}

int WINAPI rec_SHCreateDirectoryExW(HWND owner, LPCWSTR path, const SECURITY_ATTRIBUTES* security) {
    const bool fault = faulted();
    const std::u16string p = from_wide(path);
    st->events.push_back("mkdir " + utf8(p));
    if (owner != nullptr) report_failure("a folder is made without a window to ask in");
    if (fault) return st->plan.fault_folder_result;
    if (st->wrapped) return st->wrapped->SHCreateDirectoryExW(owner, path, security);
    const int result = st->plan.other_folder_result;
    // emplace keeps an existing entry, so a path the test already scripted goes on answering as
    // scripted.
    if (result == 0) st->plan.attributes.emplace(p, FILE_ATTRIBUTE_DIRECTORY);
    return result;
}

BOOL WINAPI rec_PathIsDirectoryEmptyW(LPCWSTR path) {
    const bool fault = faulted();
    const std::u16string p = from_wide(path);
    st->events.push_back("empty? " + utf8(p));
    if (fault) return 0;
    auto it = st->plan.empty_folders.find(p);
    if (it != st->plan.empty_folders.end()) return it->second;
    return st->wrapped ? st->wrapped->PathIsDirectoryEmptyW(path) : st->plan.other_empty;
}

DWORD WINAPI rec_GetFileAttributesW(LPCWSTR path) {
    const bool fault = faulted();
    const std::u16string p = from_wide(path);
    st->events.push_back("attrs " + utf8(p));
    st->attribute_queries.push_back(p);
    if (fault) {
        st->last_error = st->plan.fault_attribute_error;
        return INVALID_FILE_ATTRIBUTES;
    }
    // Looked up before attributes, so a path listed in both fails. A successful query leaves
    // last_error as it was.
    auto error = st->plan.attribute_errors.find(p);
    if (error != st->plan.attribute_errors.end()) {
        st->last_error = error->second;
        return INVALID_FILE_ATTRIBUTES;
    }
    auto it = st->plan.attributes.find(p);
    DWORD attributes = st->plan.other_attributes;
    if (it != st->plan.attributes.end()) {
        attributes = it->second;
    } else if (st->wrapped) {
        // The wrapped table's code is taken at once, before anything here can change it.
        attributes = st->wrapped->GetFileAttributesW(path);
        if (attributes == INVALID_FILE_ATTRIBUTES) st->last_error = st->wrapped->GetLastError();
        return attributes;
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) st->last_error = ERROR_FILE_NOT_FOUND;
    return attributes;
}

DWORD WINAPI rec_GetLastError() { return st->last_error; }

BOOL WINAPI rec_IsCharAlphaW(WCHAR ch) {
    const bool fault = faulted();
    st->events.push_back("alpha " + hex(static_cast<unsigned>(ch)));
    if (fault) return 0;
    if (st->wrapped) return st->wrapped->IsCharAlphaW(ch);
    if (st->plan.every_unit_alphabetic) return 1;
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
}

// Takes no call number, so polling for a stop does not move injected faults. Faulted shell calls
// count towards the limit, because they are in shells too.
bool rec_stop_requested() {
    if (st->plan.stop_after_shell_call > 0 && static_cast<int>(st->shells.size()) >= st->plan.stop_after_shell_call)
        return true;
    return st->wrapped ? st->wrapped->stop_requested() : false;
}

bool rec_stop_asked_in_window() {
    if (st->plan.stop_after_shell_call > 0) return st->plan.stop_asked_in_window;
    return st->wrapped ? st->wrapped->stop_asked_in_window() : false;
}

LPCWSTR rec_recycle_bin_name() {
    if (st->plan.recycle_bin_name) return wide(*st->plan.recycle_bin_name);
    return st->wrapped ? st->wrapped->recycle_bin_name() : wide(windows_bin_name);
}

const platform_api recording_table = {
    .MessageBoxW = rec_MessageBoxW,
    .SHGetKnownFolderPath = rec_SHGetKnownFolderPath,
    .CoTaskMemFree = rec_CoTaskMemFree,
    .SHFileOperationW = rec_SHFileOperationW,
    .SHCreateDirectoryExW = rec_SHCreateDirectoryExW,
    .PathIsDirectoryEmptyW = rec_PathIsDirectoryEmptyW,
    .GetFileAttributesW = rec_GetFileAttributesW,
    .GetLastError = rec_GetLastError,
    .IsCharAlphaW = rec_IsCharAlphaW,
    .stop_requested = rec_stop_requested,
    .stop_asked_in_window = rec_stop_asked_in_window,
    .recycle_bin_name = rec_recycle_bin_name,
};

}  // namespace

void install(const platform_api* wrapped) {
    // Ends an earlier installation first; otherwise previous would be the recording table itself
    // and the real one could not be restored.
    uninstall();
    st = new state;
    st->wrapped = wrapped;
    st->previous = &os();
    st->out.prefix = "out: ";
    st->err.prefix = "err: ";
    st->out.sink = &st->events;
    st->err.sink = &st->events;
    st->old_out = std::cout.rdbuf(&st->out);
    st->old_err = std::cerr.rdbuf(&st->err);
    std::cout.clear();
    std::cerr.clear();
    use_platform(&recording_table);
}

void uninstall() {
    if (!st) return;
    // The streams and the table are restored before the state goes, because both still lead into
    // it. Deleting our leftover buffers keeps a leak in the code under test from becoming one
    // here; they are visible through buffers_outstanding only until then.
    std::cout.rdbuf(st->old_out);
    std::cerr.rdbuf(st->old_err);
    use_platform(st->previous);
    for (void* b : st->our_buffers) delete[] static_cast<char16_t*>(b);
    delete st;
    st = nullptr;
}

script& the_script() { return st->plan; }
const std::vector<std::string>& events() { return st->events; }
std::vector<std::string> events_without(const std::set<std::string>& kinds) {
    std::vector<std::string> kept;
    for (const std::string& e : st->events) {
        // The kind is the text before the first space, punctuation included: "out:" and "empty?"
        // must be given that way. An event without a space, such as "free", is its own kind.
        const std::string kind = e.substr(0, e.find(' '));
        if (!kinds.count(kind)) kept.push_back(e);
    }
    return kept;
}
const std::vector<std::u16string>& attribute_queries() { return st->attribute_queries; }
const std::vector<box_call>& boxes() { return st->boxes; }
const std::vector<shell_call>& shell_calls() { return st->shells; }
const std::string& out_bytes() { return st->out.bytes; }
const std::string& err_bytes() { return st->err.bytes; }
int call_count() { return st->calls; }
int buffers_outstanding() {
    return static_cast<int>(st->our_buffers.size() + st->wrapped_buffers.size());
}

}  // namespace rec
