// Placeholder backend until the POSIX layer lands: every query fails, every box fails to show.
#include "platform/win32_api.h"

namespace {
int WINAPI no_box(HWND, LPCWSTR, LPCWSTR, UINT) { return 0; }
HRESULT WINAPI no_folder(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR* path) {
    *path = nullptr;
    return E_FAIL;
}
void WINAPI no_free(LPVOID) {}
int WINAPI no_op(LPSHFILEOPSTRUCTW) { return 1; }
BOOL WINAPI not_empty(LPCWSTR) { return 0; }
DWORD WINAPI no_attributes(LPCWSTR) { return INVALID_FILE_ATTRIBUTES; }
BOOL WINAPI ascii_alpha(WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

const platform_api posix_table = {no_box,   no_folder,     no_free,    no_op,
                                  not_empty, no_attributes, ascii_alpha};
}  // namespace

const platform_api& native_platform() { return posix_table; }
