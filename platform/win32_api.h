// The one seam between the cleanup core and the platform.
//
// The core is written in the Win32 names it was designed against. On Windows they are the
// operating system's own; elsewhere this header declares them itself, from the published
// documentation, so that the same core text builds on every platform. Every call the core makes
// goes through the table `platform_api`, chosen once at start-up (the program entry picks the
// real backend; tests install a recording table that wraps one).
#pragma once

#include <cstdint>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <knownfolders.h>

// The core keeps text in std::u16string; WCHAR is wchar_t here, of the same size and
// representation, so pointers are reinterpreted at the call.
static_assert(sizeof(WCHAR) == sizeof(char16_t), "WCHAR must be a UTF-16 code unit");

#ifndef FOF_WANTNUKEWARNING
#define FOF_WANTNUKEWARNING 0x4000
#endif

#else  // not _WIN32: the names the core uses, with their documented values

#define WINAPI

using BOOL = int;
using UINT = unsigned int;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using HRESULT = std::int32_t;
using HANDLE = void*;
using HWND = void*;
using LPVOID = void*;
using WCHAR = char16_t;
using PWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PCWSTR = const WCHAR*;
using PCZZWSTR = const WCHAR*;  // a list of strings, each NUL-ended, ended by one more NUL
using FILEOP_FLAGS = WORD;

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using KNOWNFOLDERID = GUID;
using REFKNOWNFOLDERID = const KNOWNFOLDERID&;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

inline constexpr KNOWNFOLDERID FOLDERID_LocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
inline constexpr KNOWNFOLDERID FOLDERID_RoamingAppData = {
    0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
inline constexpr KNOWNFOLDERID FOLDERID_Documents = {
    0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
inline constexpr KNOWNFOLDERID FOLDERID_ProgramFilesX86 = {
    0x7C5A40EF, 0xA0FB, 0x4BFC, {0x87, 0x4A, 0xC0, 0xF2, 0xE0, 0xB9, 0xFA, 0x8E}};

struct SHFILEOPSTRUCTW {
    HWND hwnd;
    UINT wFunc;
    PCZZWSTR pFrom;
    PCZZWSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    PCWSTR lpszProgressTitle;
};
using LPSHFILEOPSTRUCTW = SHFILEOPSTRUCTW*;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

inline constexpr UINT FO_MOVE = 1;
inline constexpr UINT FO_COPY = 2;
inline constexpr UINT FO_DELETE = 3;
inline constexpr UINT FO_RENAME = 4;

inline constexpr FILEOP_FLAGS FOF_SILENT = 0x4;
inline constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x10;
inline constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x40;
inline constexpr FILEOP_FLAGS FOF_FILESONLY = 0x80;
inline constexpr FILEOP_FLAGS FOF_NOCONFIRMMKDIR = 0x200;
inline constexpr FILEOP_FLAGS FOF_NORECURSION = 0x1000;
inline constexpr FILEOP_FLAGS FOF_WANTNUKEWARNING = 0x4000;

inline constexpr DWORD KF_FLAG_DEFAULT = 0x0;
inline constexpr DWORD KF_FLAG_NO_ALIAS = 0x1000;
inline constexpr DWORD KF_FLAG_DONT_VERIFY = 0x4000;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x40;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);

// The system error codes the core reads and the layer returns.
inline constexpr int ERROR_SUCCESS = 0;  // as the shell's folder maker returns it
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_BAD_PATHNAME = 161;
inline constexpr DWORD ERROR_BUSY = 170;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_CANCELLED = 1223;
// SHFileOperationW's own "source and target are the same file".
inline constexpr DWORD DE_SAMEFILE = 0x71;

#endif  // _WIN32

// The platform functions the core calls, with the signatures the platform documents.
struct platform_api {
    int(WINAPI* MessageBoxW)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
    HRESULT(WINAPI* SHGetKnownFolderPath)(REFKNOWNFOLDERID id, DWORD flags, HANDLE token,
                                          PWSTR* path);
    void(WINAPI* CoTaskMemFree)(LPVOID block);
    int(WINAPI* SHFileOperationW)(LPSHFILEOPSTRUCTW op);
    // Makes a folder with any missing parents; ERROR_SUCCESS only when it made the folder.
    int(WINAPI* SHCreateDirectoryExW)(HWND owner, LPCWSTR path, const SECURITY_ATTRIBUTES* security);
    BOOL(WINAPI* PathIsDirectoryEmptyW)(LPCWSTR path);
    DWORD(WINAPI* GetFileAttributesW)(LPCWSTR path);
    // The calling thread's last error: why the previous call that sets it failed (read right
    // after a failed GetFileAttributesW, to tell a missing item from a failing query).
    DWORD(WINAPI* GetLastError)();
    BOOL(WINAPI* IsCharAlphaW)(WCHAR ch);  // the wide alphabetic test
    // Not a Win32 function: whether the run has been asked to stop (on Linux a SIGINT, SIGTERM
    // or SIGHUP). Read between two steps of the plan, so that a step in flight, such as a
    // database moving with its companions, finishes or goes back before the run ends.
    bool (*stop_requested)();
    // Not a Win32 function: whether that request came from the user in a window of the
    // platform's own (on Linux, Cancel in the progress window of a move) rather than from a
    // signal. The run then ends with a last box that says it stopped.
    bool (*stop_asked_in_window)();
    // Not a Win32 function: the name the user knows the platform's bin by, as the welcome box
    // names it ("Windows Recycle Bin", "Trash").
    LPCWSTR (*recycle_bin_name)();
};

// The table in force. The program entry installs its backend before anything else runs.
const platform_api& os();
void use_platform(const platform_api* table);

// The backend of this build: the operating system on Windows, the POSIX layer elsewhere.
const platform_api& native_platform();

// Pointer conversions at the seam: the core's UTF-16 text as the platform's WCHAR, and back.
inline LPCWSTR wide(const std::u16string& s) { return reinterpret_cast<LPCWSTR>(s.c_str()); }
inline std::u16string from_wide(const WCHAR* s) {
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : std::u16string();
}
