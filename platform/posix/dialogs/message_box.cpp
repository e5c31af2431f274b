#include "platform/posix/dialogs/message_box.h"

#include <optional>

#include "platform/posix/dialogs/box_text.h"
#include "platform/posix/dialogs/desktop_helper.h"
#include "platform/posix/dialogs/dialog_face.h"
#include "platform/posix/dialogs/message_box_terminal.h"

namespace posix {
namespace {

// The text goes to the desktop helper as the GTK face draws it: UTF-8, with line breaks.
int desktop_box(LPCWSTR text, LPCWSTR caption, UINT type) {
    const std::optional<box_text> box = box_text_for(text, caption, type);
    if (!box) return 0;
    return desktop_message_box(box->text, box->caption, type);
}

}  // namespace

int WINAPI message_box(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    switch (dialog_face()) {
        // Once the display went away, no box shows: each answers as its close button does.
        case face::desktop:
        case face::desktop_lost: return desktop_box(text, caption, type);
        case face::terminal: break;
    }
    return terminal_message_box(owner, text, caption, type);
}

}  // namespace posix
