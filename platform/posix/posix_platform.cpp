// The POSIX layer's table: the Win32 functions the core calls, emulated on a real file system.
#include "platform/posix/attributes.h"
#include "platform/posix/char_alpha.h"
#include "platform/posix/directory_empty.h"
#include "platform/posix/known_folders.h"
#include "platform/posix/message_box.h"
#include "platform/posix/shell_operation.h"
#include "platform/win32_api.h"

namespace {

const platform_api posix_table = {
    posix::message_box,           posix::known_folder_path, posix::free_known_folder_buffer,
    posix::shell_file_operation,  posix::directory_is_empty, posix::file_attributes,
    posix::char_is_alpha,
};

}  // namespace

const platform_api& native_platform() { return posix_table; }
