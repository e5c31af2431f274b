#include "platform/posix/message_box.h"

#include "platform/posix/dialog_face.h"
#include "platform/posix/message_box_gtk.h"
#include "platform/posix/message_box_terminal.h"

namespace posix {

int WINAPI message_box(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (const gtk_library* gtk = desktop_face()) return gtk_message_box(*gtk, text, caption, type);
    return terminal_message_box(owner, text, caption, type);
}

}  // namespace posix
