#include "platform/posix/dialogs/box_fit_gtk.h"

namespace posix {
namespace {

// Room left around the box for the window manager's frame and title bar, which GTK cannot
// measure before the window shows.
constexpr int frame_room = 96;
constexpr int widest_line_chars = 60;
constexpr int narrowest_line_chars = 12;
constexpr int lowest_text = 48;

gtk_widget* first_child(const gtk_library& gtk, gtk_widget* container) {
    g_list* children = gtk.container_get_children(container);
    gtk_widget* first = children ? static_cast<gtk_widget*>(children->data) : nullptr;
    gtk.list_free(children);
    return first;
}

// The work area of the monitor the box is centred on; nothing where GDK knows no monitor.
bool work_area(const gtk_library& gtk, gdk_rectangle& area) {
    void* display = gtk.display_get_default();
    if (!display) return false;
    gdk_monitor* monitor = gtk.display_get_primary_monitor(display);
    if (!monitor) monitor = gtk.display_get_monitor(display, 0);
    if (!monitor) return false;
    gtk.monitor_get_workarea(monitor, &area);
    return area.width > 0 && area.height > 0;
}

gtk_requisition natural_size(const gtk_library& gtk, gtk_widget* widget) {
    gtk_requisition natural{};
    gtk.widget_get_preferred_size(widget, nullptr, &natural);
    return natural;
}

}  // namespace

void fit_box_to_screen(const gtk_library& gtk, gtk_widget* dialog) {
    gtk_widget* area = gtk.message_dialog_get_message_area(dialog);
    gtk_widget* label = area ? first_child(gtk, area) : nullptr;
    if (!label) return;
    gtk.label_set_line_wrap(label, 1);
    gtk.label_set_line_wrap_mode(label, pango_wrap_word_char);
    gtk.label_set_max_width_chars(label, widest_line_chars);

    // The text moves into a scrolled window that is as tall as the text, up to what the screen
    // leaves.
    gtk_widget* scrolled = gtk.scrolled_window_new(nullptr, nullptr);
    gtk.scrolled_window_set_policy(scrolled, gtk_policy_never, gtk_policy_automatic);
    gtk.scrolled_window_set_propagate_natural_width(scrolled, 1);
    gtk.scrolled_window_set_propagate_natural_height(scrolled, 1);
    gtk.object_ref(label);
    gtk.container_remove(area, label);
    gtk.container_add(scrolled, label);
    gtk.object_unref(label);
    gtk.box_pack_start(area, scrolled, 1, 1, 0);
    gtk.widget_show(scrolled);

    gdk_rectangle screen{};
    if (!work_area(gtk, screen)) return;
    // Narrower lines first, where the screen is narrower than the box would be.
    for (int chars = widest_line_chars;
         natural_size(gtk, dialog).width > screen.width - frame_room && chars > narrowest_line_chars;) {
        chars -= 4;
        gtk.label_set_max_width_chars(label, chars);
    }
    const int text = natural_size(gtk, scrolled).height;
    const int rest = natural_size(gtk, dialog).height - text;
    const int room = screen.height - frame_room - rest;
    gtk.scrolled_window_set_max_content_height(scrolled, room > lowest_text ? room : lowest_text);
}

}  // namespace posix
