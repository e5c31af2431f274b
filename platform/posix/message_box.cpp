#include "platform/posix/message_box.h"

#include <optional>
#include <string>

#include "platform/posix/box_kinds.h"
#include "platform/posix/desktop_helper.h"
#include "platform/posix/dialog_face.h"
#include "platform/posix/message_box_terminal.h"
#include "platform/posix/utf.h"

namespace posix {
namespace {

int desktop_box(LPCWSTR text, LPCWSTR caption, UINT type) {
    if (!buttons_for(type)) return 0;
    const std::optional<std::string> text8 = to_utf8(wide_view(text));
    const std::optional<std::string> caption8 = to_utf8(wide_view(caption));
    if (!text8 || !caption8) return 0;
    return desktop_message_box(*text8, *caption8, type);
}

}  // namespace

int WINAPI message_box(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    switch (dialog_face()) {
        case face::desktop: return desktop_box(text, caption, type);
        case face::desktop_lost: return 0;  // the display went away; the run goes on without it
        case face::terminal: break;
    }
    return terminal_message_box(owner, text, caption, type);
}

}  // namespace posix
