// The POSIX layer's table: the Win32 functions the core calls, emulated on a real file system.
#include "platform/posix/folders/attributes.h"
#include "platform/posix/kernel/char_alpha.h"
#include "platform/posix/folders/directory_empty.h"
#include "platform/posix/folders/known_folders.h"
#include "platform/posix/folders/make_folders.h"
#include "platform/posix/dialogs/message_box.h"
#include "platform/posix/move/shell_operation.h"
#include "platform/posix/run/stop_request.h"
#include "platform/win32_api.h"

namespace {

// The freedesktop trash, by the name desktops show it under.
LPCWSTR trash_name() { return u"Trash"; }

const platform_api posix_table = {
    .MessageBoxW = posix::message_box,
    .SHGetKnownFolderPath = posix::known_folder_path,
    .CoTaskMemFree = posix::free_known_folder_buffer,
    .SHFileOperationW = posix::shell_file_operation,
    .SHCreateDirectoryExW = posix::make_folder_with_parents,
    .PathIsDirectoryEmptyW = posix::directory_is_empty,
    .GetFileAttributesW = posix::file_attributes,
    .GetLastError = posix::last_error,
    .IsCharAlphaW = posix::char_is_alpha,
    .stop_requested = posix::run_stop_requested,
    .stop_asked_in_window = posix::run_stop_asked_in_window,
    .recycle_bin_name = trash_name,
};

}  // namespace

const platform_api& native_platform() { return posix_table; }
