#include "platform/posix/dialog_face.h"

#include <stdlib.h>

#include <string_view>

#include "platform/posix/terminal.h"

namespace posix {
namespace {

bool set(const char* name) {
    const char* value = getenv(name);
    return value && value[0];
}

}  // namespace

const gtk_library* desktop_face() {
    if (terminal_set_for_tests()) return nullptr;
    const char* forced = getenv("TIVALDE_DIALOGS");
    const std::string_view face = forced ? forced : "";
    if (face == "terminal") return nullptr;
    if (face != "gtk" && !set("WAYLAND_DISPLAY") && !set("DISPLAY")) return nullptr;
    return gtk_on_display();
}

}  // namespace posix
