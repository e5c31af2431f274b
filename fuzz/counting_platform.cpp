/*
 * Replaces the platform with functions that only count their calls and give fixed or chosen
 * answers. The answers and the record are shared variables, so install_counting_platform has to
 * run before each measured run: it sets the answers, clears the counts and then makes the table
 * current.
 */
#include "fuzz/counting_platform.h"

namespace {

counting_answers answers;
counting_record record;

int WINAPI count_MessageBoxW(HWND, LPCWSTR, LPCWSTR, UINT) {
    ++record.boxes;
    return 0;
}

HRESULT WINAPI count_SHGetKnownFolderPath(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR* path) {
    ++record.folder_lookups;
    *path = nullptr;
    return E_FAIL;
}

void WINAPI count_CoTaskMemFree(LPVOID) { ++record.frees; }

int WINAPI count_SHFileOperationW(LPSHFILEOPSTRUCTW) {
    ++record.shell_calls;
    // Non-zero means failure to run_shell, so no delete or move is reported as done.
    return 1;
}

BOOL WINAPI count_PathIsDirectoryEmptyW(LPCWSTR) {
    ++record.emptiness_tests;
    return 0;
}

DWORD WINAPI count_GetFileAttributesW(LPCWSTR path) {
    ++record.attribute_queries;
    record.last_queried = from_wide(path);
    return answers.attributes;
}

BOOL WINAPI count_IsCharAlphaW(WCHAR c) {
    ++record.alpha_tests;
    if (answers.every_unit_alphabetic) return 1;
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

const platform_api counting_table = {
    count_MessageBoxW,      count_SHGetKnownFolderPath,  count_CoTaskMemFree,
    count_SHFileOperationW, count_PathIsDirectoryEmptyW, count_GetFileAttributesW,
    count_IsCharAlphaW,
};

}  // namespace

void install_counting_platform(const counting_answers& chosen) {
    answers = chosen;
    record = counting_record{};
    use_platform(&counting_table);
}

const counting_record& counted() { return record; }
