// The scenario trash on the Windows build. Under Wine the Recycle Bin is the host's freedesktop
// trash ($XDG_DATA_HOME/Trash, which the Wine test runner points into its temporary folder), and
// each info file's Path is the Unix path of the item; Wine's own wine_get_dos_file_name turns it
// back into the Windows path the program used. The trash is shared by the cases of one run, so a
// case counts only the info files that appeared after it started.
//
// On a Windows without Wine the Recycle Bin is not inspected: every case then reports one item
// saying so, rather than passing with a trash it did not read.
#include <windows.h>

#include <fstream>
#include <set>
#include <string>

#include "tests/scenarios/scenario_trash.h"
#include "tests/support/percent_decoding.h"
#include "tests/support/recording_platform.h"

namespace fs = std::filesystem;

namespace {

using dos_name_function = WCHAR*(CDECL*)(const char*);

dos_name_function wine_dos_name() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return nullptr;
    return reinterpret_cast<dos_name_function>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
}

// Windows wide text is UTF-16, as the test support's converter takes it.
std::string utf8(const std::wstring& w) { return ::utf8(std::u16string(w.begin(), w.end())); }

std::wstring environment(const wchar_t* name) {
    const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return {};
    std::wstring value(n, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), n));
    return value;
}

// A Unix path (UTF-8 bytes) as the Windows path Wine maps it to; empty when it cannot.
std::wstring dos_path(const std::string& unix_path) {
    dos_name_function convert = wine_dos_name();
    if (!convert) return {};
    WCHAR* name = convert(unix_path.c_str());
    if (!name) return {};
    std::wstring result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// The host trash folder as a Windows path, or empty.
fs::path host_trash() {
    std::wstring data = environment(L"XDG_DATA_HOME");
    if (data.empty() || data[0] != L'/') {
        const std::wstring home = environment(L"HOME");
        if (home.empty()) return {};
        data = home + L"/.local/share";
    }
    const std::wstring dos = dos_path(utf8(data + L"/Trash"));
    return dos.empty() ? fs::path() : fs::path(dos);
}

std::set<fs::path>& info_files_before() {
    static std::set<fs::path> before;
    return before;
}

std::set<fs::path> info_files(const fs::path& trash) {
    std::set<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(trash / "info", ec)) found.insert(entry.path());
    return found;
}

}  // namespace

bool running_under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void isolate_trash(const fs::path&) {
    // Wine's Recycle Bin cannot be moved from inside the process; the runner that started Wine
    // already gave it a temporary $XDG_DATA_HOME. Remember what is there now.
    const fs::path trash = host_trash();
    info_files_before() = trash.empty() ? std::set<fs::path>() : info_files(trash);
}

std::vector<std::string> trashed_items(const fs::path&, const fs::path& user_folder) {
    if (!running_under_wine()) return {"the Recycle Bin is not inspected on this system"};
    const fs::path trash = host_trash();
    if (trash.empty()) return {"no host trash folder found"};
    const std::wstring user_prefix = user_folder.wstring() + L"\\";
    std::vector<std::string> items;
    for (const fs::path& info : info_files(trash)) {
        if (info_files_before().count(info)) continue;
        std::ifstream in(info, std::ios::binary);
        std::string line, unix_path;
        while (std::getline(in, line))
            if (line.rfind("Path=", 0) == 0) {
                unix_path = percent_decoded(line.substr(5)).value_or("undecodable Path: " + line.substr(5));
                break;
            }
        std::wstring original = dos_path(unix_path);
        std::string shown;
        if (original.rfind(user_prefix, 0) == 0) {
            std::wstring relative = original.substr(user_prefix.size());
            for (wchar_t& c : relative)
                if (c == L'\\') c = L'/';
            shown = utf8(relative);
        } else {
            shown = original.empty() ? unix_path : utf8(original);
        }
        std::wstring name = info.filename().wstring();
        name.resize(name.size() - std::wstring(L".trashinfo").size());
        if (!fs::exists(fs::symlink_status(trash / "files" / name))) shown = "unpaired: " + shown;
        items.push_back(shown);
    }
    return items;
}
