#include "platform/posix/dialogs/gtk_library.h"

#include <dlfcn.h>
#include <locale.h>

#include <cstring>

namespace posix {
namespace {

constexpr const char* program_icon = "tivalde-cleanup";

// A function of the library by name. dlsym on GTK's handle also finds the functions of the
// libraries GTK itself loaded (GDK, GLib, GObject, ATK).
template <typename F>
bool find(void* library, const char* name, F& slot) {
    void* address = dlsym(library, name);
    if (!address) return false;
    static_assert(sizeof slot == sizeof address);
    std::memcpy(&slot, &address, sizeof address);
    return true;
}

bool find_all(void* so, gtk_library& g) {
#define TIVALDE_GTK_FIND(slot, symbol, result, parameters) &&find(so, symbol, g.slot)
    return true TIVALDE_GTK_FUNCTIONS(TIVALDE_GTK_FIND);
#undef TIVALDE_GTK_FIND
}

const gtk_library* load() {
    void* so = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!so) return nullptr;
    static gtk_library g;
    // A library that lacks a function stays loaded but unused: unloading GTK is not safe.
    if (!find_all(so, g)) return nullptr;
    // The process keeps the "C" locale the rest of the program is written for; only GTK's own
    // texts (the button labels) follow the user's language.
    g.disable_setlocale();
    setlocale(LC_MESSAGES, "");
    if (!g.init_check(nullptr, nullptr)) return nullptr;
    return &g;
}

}  // namespace

const gtk_library* gtk_on_display() {
    static const gtk_library* const loaded = load();
    return loaded;
}

void gtk_pump(const gtk_library& gtk) {
    while (gtk.events_pending()) gtk.main_iteration_do(0);
    if (void* display = gtk.display_get_default()) gtk.display_flush(display);
}

void dress_window(const gtk_library& gtk, gtk_widget* window) {
    gtk.window_set_skip_taskbar_hint(window, 0);
    // Asked for an icon the theme lacks, GTK warns; a theme without ours keeps GTK's default.
    if (gtk_icon_theme* theme = gtk.icon_theme_get_default(); theme && gtk.icon_theme_has_icon(theme, program_icon))
        gtk.window_set_icon_name(window, program_icon);
}

}  // namespace posix
