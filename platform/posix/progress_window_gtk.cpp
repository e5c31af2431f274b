#include "platform/posix/progress_window_gtk.h"

#include "platform/posix/dialog_face.h"
#include "platform/posix/move_progress.h"

namespace posix {
namespace {

struct progress_window {
    gtk_widget* window = nullptr;
    gtk_widget* bar = nullptr;
    gtk_widget* count = nullptr;
};

// One move runs at a time, on the one thread.
progress_window shown;

// The window stays until the move ends: closing it cannot stop a move half done.
int keep_open(gtk_widget*, void*, void*) { return 1; }

void open_window(const gtk_library& gtk, const std::string& title) {
    shown.window = gtk.window_new(gtk_window_toplevel);
    gtk.window_set_title(shown.window, title.c_str());
    gtk.window_set_position(shown.window, gtk_win_pos_center);
    gtk.window_set_resizable(shown.window, 0);
    gtk.window_set_deletable(shown.window, 0);
    gtk.signal_connect_data(shown.window, "delete-event", reinterpret_cast<gtk_callback>(keep_open),
                            nullptr, nullptr, 0);
    gtk_widget* column = gtk.box_new(gtk_orientation_vertical, 8);
    gtk.container_set_border_width(column, 16);
    shown.bar = gtk.progress_bar_new();
    gtk.widget_set_size_request(shown.bar, 360, -1);
    shown.count = gtk.label_new("");
    gtk.container_add(column, shown.bar);
    gtk.container_add(column, shown.count);
    gtk.container_add(shown.window, column);
    gtk.widget_show_all(shown.window);
}

}  // namespace

bool progress_window_show(const std::string& title, long done, long total) {
    const gtk_library* gtk = desktop_face();
    if (!gtk) return false;
    if (!shown.window) open_window(*gtk, title);
    const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
    gtk->progress_bar_set_fraction(shown.bar, fraction > 1.0 ? 1.0 : fraction);
    gtk->label_set_text(shown.count, (grouped(done) + " of " + grouped(total) + " files").c_str());
    gtk_pump(*gtk);
    return true;
}

void progress_window_close() {
    if (!shown.window) return;
    const gtk_library* gtk = gtk_on_display();
    gtk->widget_destroy(shown.window);
    shown = progress_window{};
    gtk_pump(*gtk);
}

}  // namespace posix
