#include "platform/posix/dialogs/dialog_face.h"

#include <stdlib.h>

#include <string_view>

#include "platform/posix/dialogs/desktop_helper.h"
#include "platform/posix/dialogs/terminal.h"

namespace posix {
namespace {

bool set(const char* name) {
    const char* value = getenv(name);
    return value && value[0];
}

}  // namespace

face dialog_face() {
    if (terminal_set_for_tests()) return face::terminal;
    const char* forced = getenv("TIVALDE_DIALOGS");
    const std::string_view asked = forced ? forced : "";
    if (asked == "terminal") return face::terminal;
    if (asked != "gtk" && !set("WAYLAND_DISPLAY") && !set("DISPLAY")) return face::terminal;
    switch (desktop_helper()) {
        case desktop_state::serving: return face::desktop;
        case desktop_state::lost: return face::desktop_lost;
        case desktop_state::unavailable: break;
    }
    return face::terminal;
}

}  // namespace posix
