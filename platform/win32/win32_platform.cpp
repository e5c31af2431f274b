// The Windows backend of the seam: the operating system's own functions, nothing in between.
// Their signatures are the ones the table declares, so no wrapper is needed.
#include "platform/win32_api.h"

namespace {
// A windowed program without a window is sent no console or session-end events to stop on.
bool never_asked_to_stop() { return false; }

LPCWSTR recycle_bin() { return L"Windows Recycle Bin"; }

const platform_api win32_table = {
    .MessageBoxW = ::MessageBoxW,
    .SHGetKnownFolderPath = ::SHGetKnownFolderPath,
    .CoTaskMemFree = ::CoTaskMemFree,
    .SHFileOperationW = ::SHFileOperationW,
    .SHCreateDirectoryExW = ::SHCreateDirectoryExW,
    .PathIsDirectoryEmptyW = ::PathIsDirectoryEmptyW,
    .GetFileAttributesW = ::GetFileAttributesW,
    .GetLastError = ::GetLastError,
    .IsCharAlphaW = ::IsCharAlphaW,
    .stop_requested = never_asked_to_stop,
    .stop_asked_in_window = never_asked_to_stop,
    .recycle_bin_name = recycle_bin,
};
}  // namespace

const platform_api& native_platform() { return win32_table; }
