#include "platform/posix/dialogs/progress_window_gtk.h"

#include "platform/posix/dialogs/progress_count.h"

namespace posix {
namespace {

struct progress_window {
    long number = 0;
    gtk_widget* window = nullptr;
    gtk_widget* bar = nullptr;
    gtk_widget* count = nullptr;
    gtk_widget* cancel = nullptr;
    void (*cancelled)(long window) = nullptr;
    bool cancel_sent = false;
};

// One move runs at a time.
progress_window shown;
const gtk_library* library = nullptr;

void cancel() {
    if (shown.cancel_sent) return;
    shown.cancel_sent = true;
    library->widget_set_sensitive(shown.cancel, 0);  // the move stops after the file in flight
    shown.cancelled(shown.number);
}

void on_cancel_clicked(gtk_widget*, void*) { cancel(); }

// The close button means Cancel; the window stays until the move has stopped.
int on_delete(gtk_widget*, void*, void*) {
    cancel();
    return 1;
}

// Escape too, as in a dialog.
int on_key(gtk_widget*, void* event, void*) {
    unsigned key = 0;
    if (!library->event_get_keyval(event, &key) || key != gdk_key_escape) return 0;
    cancel();
    return 1;
}

void open_window(const gtk_library& gtk, const std::string& title) {
    shown.window = gtk.window_new(gtk_window_toplevel);
    gtk.window_set_title(shown.window, title.c_str());
    gtk.window_set_position(shown.window, gtk_win_pos_center);
    gtk.window_set_resizable(shown.window, 0);
    dress_window(gtk, shown.window);
    gtk.signal_connect_data(shown.window, "delete-event", reinterpret_cast<gtk_callback>(on_delete), nullptr,
                            nullptr, 0);
    gtk.signal_connect_data(shown.window, "key-press-event", reinterpret_cast<gtk_callback>(on_key), nullptr,
                            nullptr, 0);
    gtk_widget* column = gtk.box_new(gtk_orientation_vertical, 8);
    gtk.container_set_border_width(column, 16);
    shown.bar = gtk.progress_bar_new();
    gtk.widget_set_size_request(shown.bar, 360, -1);
    shown.count = gtk.label_new("");
    shown.cancel = gtk.button_new_with_mnemonic(gtk.dgettext("gtk30", "_Cancel"));
    gtk.widget_set_halign(shown.cancel, gtk_align_end);
    gtk.signal_connect_data(shown.cancel, "clicked", reinterpret_cast<gtk_callback>(on_cancel_clicked), nullptr,
                            nullptr, 0);
    gtk.container_add(column, shown.bar);
    gtk.container_add(column, shown.count);
    gtk.container_add(column, shown.cancel);
    gtk.container_add(shown.window, column);
    gtk.widget_show_all(shown.window);
}

}  // namespace

void progress_window_show(const gtk_library& gtk, long window, const std::string& title, long done, long total,
                          void (*cancelled)(long window)) {
    library = &gtk;
    if (shown.window && shown.number != window) progress_window_close(gtk, shown.number);
    if (!shown.window) {
        open_window(gtk, title);
        shown.number = window;
        shown.cancelled = cancelled;
    }
    const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
    gtk.progress_bar_set_fraction(shown.bar, fraction > 1.0 ? 1.0 : fraction);
    gtk.label_set_text(shown.count, files_count(done, total).c_str());
}

void progress_window_close(const gtk_library& gtk, long window) {
    if (!shown.window || shown.number != window) return;
    gtk.widget_destroy(shown.window);
    shown = progress_window{};
}

}  // namespace posix
