// Reads and answers the message boxes of the program under test, from beside it in the same
// Wine prefix (or on a real Windows desktop), as UI automation does: it finds the box by class
// and caption, reads its text control, sees which buttons it has and clicks one. It also reads
// back the version resource and the manifest of a program.
//
//   box_helper read [timeout_ms]             wait for the next box and print it
//   box_helper click BUTTON [timeout_ms]     the same, then click BUTTON (IDOK, IDCANCEL, IDYES,
//                                            IDNO) and wait until the box has gone
//   box_helper gone [timeout_ms]             wait until no box is shown
//   box_helper count N [timeout_ms]          wait until N boxes of the caption are shown at once
//                                            and print the last one found
//   box_helper running NAME N [timeout_ms]   wait until N processes whose image is NAME run
//   box_helper resources PROGRAM             print PROGRAM's version strings and manifest
//
// A box is printed as four lines, its text with "\r", "\n", "\\" and other control characters
// escaped so that the bytes can be compared:
//   class: #32770
//   caption: Tivalde Cleanup Tool 0.9.4
//   buttons: IDOK IDCANCEL
//   text: Welcome to the Tivalde Cleanup Tool.\r\n\r\n...
//
// Exit codes: 0 done; 2 no box within the time; 3 a box of another caption (printed, not
// touched); 4 the box did not close after the click; 5 bad arguments; 6 resources missing.
// For count and running, 2 means that there were fewer within the time.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const wchar_t caption_wanted[] = L"Tivalde Cleanup Tool 0.9.4";
const int text_control_id = 0xFFFF;

struct button_name {
    int id;
    const char* name;
};
const button_name buttons[] = {{IDOK, "IDOK"}, {IDCANCEL, "IDCANCEL"}, {IDYES, "IDYES"}, {IDNO, "IDNO"}};

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

std::string escaped(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Bytes to standard output as they are, without the runtime's text-mode translation.
void emit(const std::string& s, DWORD stream = STD_OUTPUT_HANDLE) {
    HANDLE out = GetStdHandle(stream);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(out, s.data(), static_cast<DWORD>(s.size()), &written, nullptr);
}

std::wstring window_text(HWND w) {
    const int n = GetWindowTextLengthW(w);
    std::vector<wchar_t> buf(static_cast<std::size_t>(n) + 2, L'\0');
    GetWindowTextW(w, buf.data(), n + 1);
    return buf.data();
}

std::wstring box_text(HWND box) {
    HWND control = GetDlgItem(box, text_control_id);
    if (!control) return L"";
    const int n = GetWindowTextLengthW(control);
    std::vector<wchar_t> buf(static_cast<std::size_t>(n) + 2, L'\0');
    GetDlgItemTextW(box, text_control_id, buf.data(), n + 1);
    return buf.data();
}

// The first shown dialog-class window on the desktop, or null.
HWND shown_box() {
    HWND w = nullptr;
    while ((w = FindWindowExW(nullptr, w, L"#32770", nullptr)) != nullptr) {
        if (IsWindowVisible(w)) return w;
    }
    return nullptr;
}

HWND wait_for_box(DWORD timeout_ms) {
    const ULONGLONG end = GetTickCount64() + timeout_ms;
    for (;;) {
        HWND box = shown_box();
        if (box) {
            Sleep(100);  // let the box finish laying out its controls
            if (IsWindow(box) && IsWindowVisible(box)) return box;
        }
        if (GetTickCount64() >= end) return nullptr;
        Sleep(50);
    }
}

bool wait_until_gone(HWND box, DWORD timeout_ms) {
    const ULONGLONG end = GetTickCount64() + timeout_ms;
    while (IsWindow(box) && IsWindowVisible(box)) {
        if (GetTickCount64() >= end) return false;
        Sleep(50);
    }
    return true;
}

void print_box(HWND box) {
    wchar_t cls[64] = L"";
    GetClassNameW(box, cls, 64);
    std::string out = "class: " + utf8(cls) + "\n";
    out += "caption: " + escaped(utf8(window_text(box))) + "\n";
    out += "buttons:";
    for (const button_name& b : buttons) {
        HWND button = GetDlgItem(box, b.id);
        if (button && IsWindowVisible(button)) out += std::string(" ") + b.name;
    }
    out += "\n";
    out += "text: " + escaped(utf8(box_text(box))) + "\n";
    emit(out);
}

// Where the helper is, on standard error, for a run that hangs.
void stage(const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%llu %s\n", GetTickCount64(), what);
    emit(buf, STD_ERROR_HANDLE);
}

int button_id(const std::wstring& name) {
    for (const button_name& b : buttons)
        if (name == std::wstring(b.name, b.name + lstrlenA(b.name))) return b.id;
    return 0;
}

DWORD timeout_arg(int argc, wchar_t** argv, int index) {
    return argc > index ? static_cast<DWORD>(_wtoi(argv[index])) : 30000;
}

int read_or_click(int button, DWORD timeout_ms) {
    stage("waiting");
    HWND box = wait_for_box(timeout_ms);
    stage("found");
    if (!box) {
        emit("no box\n");
        return 2;
    }
    print_box(box);
    if (window_text(box) != caption_wanted) return 3;
    if (button == 0) return 0;
    HWND control = GetDlgItem(box, button);
    if (!control || !IsWindowVisible(control)) {
        emit("no such button\n");
        return 5;
    }
    SetForegroundWindow(box);
    stage("foreground");
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(control, BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &ignored);
    stage("clicked");
    if (!wait_until_gone(box, 10000)) {
        emit("box still shown\n");
        return 4;
    }
    stage("gone");
    return 0;
}

int gone(DWORD timeout_ms) {
    const ULONGLONG end = GetTickCount64() + timeout_ms;
    while (HWND box = shown_box()) {
        if (GetTickCount64() >= end) {
            print_box(box);
            return 4;
        }
        Sleep(50);
    }
    return 0;
}

// The shown boxes of the program's caption, in the desktop's order.
std::vector<HWND> shown_boxes_of_caption() {
    std::vector<HWND> found;
    HWND w = nullptr;
    while ((w = FindWindowExW(nullptr, w, L"#32770", nullptr)) != nullptr)
        if (IsWindowVisible(w) && window_text(w) == caption_wanted) found.push_back(w);
    return found;
}

int count_boxes(std::size_t wanted, DWORD timeout_ms) {
    const ULONGLONG end = GetTickCount64() + timeout_ms;
    for (;;) {
        const std::vector<HWND> boxes = shown_boxes_of_caption();
        if (boxes.size() >= wanted) {
            print_box(boxes.back());
            return 0;
        }
        if (GetTickCount64() >= end) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%lu shown\n", static_cast<unsigned long>(boxes.size()));
            emit(buf);
            return 2;
        }
        Sleep(50);
    }
}

std::size_t processes_named(const std::wstring& image) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    std::size_t n = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (lstrcmpiW(entry.szExeFile, image.c_str()) == 0) ++n;
    CloseHandle(snapshot);
    return n;
}

int count_processes(const std::wstring& image, std::size_t wanted, DWORD timeout_ms) {
    const ULONGLONG end = GetTickCount64() + timeout_ms;
    for (;;) {
        const std::size_t n = processes_named(image);
        if (n >= wanted) return 0;
        if (GetTickCount64() >= end) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%lu running\n", static_cast<unsigned long>(n));
            emit(buf);
            return 2;
        }
        Sleep(50);
    }
}

std::string version_string(const std::vector<char>& block, const wchar_t* name) {
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || !value) return "(none)";
    return utf8(static_cast<const wchar_t*>(value));
}

int resources(const wchar_t* program) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(program, &handle);
    if (size == 0) {
        emit("no version resource\n");
        return 6;
    }
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(program, 0, size, block.data())) return 6;
    std::string out;
    void* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", &fixed, &length) && fixed) {
        const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
        char buf[96];
        std::snprintf(buf, sizeof buf, "FILEVERSION %lu.%lu.%lu.%lu\nFILETYPE %lu\n",
                      info->dwFileVersionMS >> 16, info->dwFileVersionMS & 0xFFFF,
                      info->dwFileVersionLS >> 16, info->dwFileVersionLS & 0xFFFF,
                      info->dwFileType);
        out += buf;
    }
    const wchar_t* names[] = {L"CompanyName",      L"FileDescription", L"FileVersion",
                              L"InternalName",     L"OriginalFilename", L"ProductName",
                              L"ProductVersion"};
    for (const wchar_t* name : names) out += utf8(name) + ": " + version_string(block, name) + "\n";

    HMODULE image = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!image) {
        emit(out + "cannot load the program's resources\n");
        return 6;
    }
    HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (!found) {
        emit(out + "no manifest\n");
        return 6;
    }
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
    out += "manifest:\n" + std::string(bytes, SizeofResource(image, found)) + "\n";
    emit(out);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 5;
    const std::wstring command = argv[1];
    if (command == L"read") return read_or_click(0, timeout_arg(argc, argv, 2));
    if (command == L"click" && argc >= 3) {
        const int id = button_id(argv[2]);
        if (id == 0) return 5;
        return read_or_click(id, timeout_arg(argc, argv, 3));
    }
    if (command == L"gone") return gone(timeout_arg(argc, argv, 2));
    if (command == L"count" && argc >= 3 && _wtoi(argv[2]) > 0)
        return count_boxes(static_cast<std::size_t>(_wtoi(argv[2])), timeout_arg(argc, argv, 3));
    if (command == L"running" && argc >= 4 && _wtoi(argv[3]) > 0)
        return count_processes(argv[2], static_cast<std::size_t>(_wtoi(argv[3])), timeout_arg(argc, argv, 4));
    if (command == L"resources" && argc >= 3) return resources(argv[2]);
    return 5;
}
