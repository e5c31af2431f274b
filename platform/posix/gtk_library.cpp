#include "platform/posix/gtk_library.h"

#include <dlfcn.h>
#include <locale.h>

#include <cstring>

namespace posix {
namespace {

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
    return find(so, "gtk_disable_setlocale", g.disable_setlocale) &&
           find(so, "gtk_init_check", g.init_check) &&
           find(so, "gtk_events_pending", g.events_pending) &&
           find(so, "gtk_main_iteration_do", g.main_iteration_do) &&
           find(so, "gdk_display_get_default", g.display_get_default) &&
           find(so, "gdk_display_flush", g.display_flush) &&
           find(so, "gtk_message_dialog_new", g.message_dialog_new) &&
           find(so, "gtk_message_dialog_set_image", g.message_dialog_set_image) &&
           find(so, "gtk_image_new_from_icon_name", g.image_new_from_icon_name) &&
           find(so, "gtk_dialog_add_button", g.dialog_add_button) &&
           find(so, "gtk_dialog_set_default_response", g.dialog_set_default_response) &&
           find(so, "gtk_dialog_run", g.dialog_run) &&
           find(so, "gtk_window_new", g.window_new) &&
           find(so, "gtk_window_set_title", g.window_set_title) &&
           find(so, "gtk_window_set_position", g.window_set_position) &&
           find(so, "gtk_window_set_resizable", g.window_set_resizable) &&
           find(so, "gtk_window_set_deletable", g.window_set_deletable) &&
           find(so, "gtk_box_new", g.box_new) &&
           find(so, "gtk_container_add", g.container_add) &&
           find(so, "gtk_container_set_border_width", g.container_set_border_width) &&
           find(so, "gtk_label_new", g.label_new) &&
           find(so, "gtk_label_set_text", g.label_set_text) &&
           find(so, "gtk_progress_bar_new", g.progress_bar_new) &&
           find(so, "gtk_progress_bar_set_fraction", g.progress_bar_set_fraction) &&
           find(so, "gtk_widget_set_size_request", g.widget_set_size_request) &&
           find(so, "gtk_widget_show", g.widget_show) &&
           find(so, "gtk_widget_show_all", g.widget_show_all) &&
           find(so, "gtk_widget_grab_focus", g.widget_grab_focus) &&
           find(so, "gtk_widget_destroy", g.widget_destroy) &&
           find(so, "gtk_widget_get_accessible", g.widget_get_accessible) &&
           find(so, "atk_object_get_name", g.atk_get_name) &&
           find(so, "atk_object_set_name", g.atk_set_name) &&
           find(so, "atk_object_set_description", g.atk_set_description) &&
           find(so, "g_signal_connect_data", g.signal_connect_data) &&
           find(so, "g_dgettext", g.dgettext);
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

}  // namespace posix
