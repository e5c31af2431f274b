#include "platform/posix/dialogs/box_guard_gtk.h"

namespace posix {
namespace {

void take_input(box_guard& g) {
    g.open = true;
    for (int i = 0; i < g.count; ++i) g.gtk->widget_set_sensitive(g.buttons[i], 1);
    if (g.focused) g.gtk->widget_grab_focus(g.focused);
}

int on_queue_handled(void* data) {
    box_guard& g = *static_cast<box_guard*>(data);
    g.timer = 0;
    take_input(g);
    return 0;  // once
}

// GLib's G_PRIORITY_DEFAULT_IDLE: below the display's events.
constexpr int idle_priority = 200;

// On a loaded machine a key or click made during the guard may still wait unhandled when it
// ends: the round trip to the display brings in every event made until now, and an idle below
// the events' priority opens the box only once they were all handled, still guarded.
int on_guard_over(void* data) {
    box_guard& g = *static_cast<box_guard*>(data);
    if (void* display = g.gtk->display_get_default()) g.gtk->display_sync(display);
    g.timer = g.gtk->idle_add_full(idle_priority, on_queue_handled, &g, nullptr);
    return 0;  // once
}

// The guard runs from the moment the window is on the screen, not from when it was built.
int on_map(gtk_widget*, gdk_event*, void* data) {
    box_guard& g = *static_cast<box_guard*>(data);
    if (!g.started) {
        g.started = true;
        g.timer = g.gtk->timeout_add(box_guard_ms, on_guard_over, &g);
    }
    return 0;
}

bool is_held(const box_guard& g, int key) {
    for (int i = 0; i < g.held_count; ++i)
        if (g.held[i] == key) return true;
    return false;
}

void let_go(box_guard& g, int key) {
    for (int i = 0; i < g.held_count; ++i)
        if (g.held[i] == key) g.held[i--] = g.held[--g.held_count];
}

// True stops the key here, before the dialog's mnemonics, default button and Escape see it.
int on_key(gtk_widget*, gdk_event* event, void* data) {
    box_guard& g = *static_cast<box_guard*>(data);
    const int key = g.gtk->event_get_scancode(event);
    if (g.gtk->event_get_event_type(event) != gdk_key_press) {
        const bool was_held = is_held(g, key);
        let_go(g, key);
        return !g.open || was_held;
    }
    if (g.open && !is_held(g, key)) return 0;
    // Held keys repeat as presses without a release between them.
    if (!is_held(g, key) && g.held_count < static_cast<int>(sizeof g.held / sizeof g.held[0])) g.held[g.held_count++] = key;
    return 1;
}

// On "event", the first signal of every event: GtkDialog's own handler of "delete-event", which
// answers the box, was connected before any of ours.
int on_event(gtk_widget*, gdk_event* event, void* data) {
    const box_guard& g = *static_cast<box_guard*>(data);
    return !g.open && g.gtk->event_get_event_type(event) == gdk_delete;
}

}  // namespace

void guard_box(const gtk_library& gtk, gtk_widget* dialog, box_guard& g) {
    g.gtk = &gtk;
    for (int i = 0; i < g.count; ++i) gtk.widget_set_sensitive(g.buttons[i], 0);
    gtk.signal_connect_data(dialog, "map-event", reinterpret_cast<gtk_callback>(on_map), &g, nullptr, 0);
    gtk.signal_connect_data(dialog, "key-press-event", reinterpret_cast<gtk_callback>(on_key), &g, nullptr, 0);
    gtk.signal_connect_data(dialog, "key-release-event", reinterpret_cast<gtk_callback>(on_key), &g, nullptr, 0);
    gtk.signal_connect_data(dialog, "event", reinterpret_cast<gtk_callback>(on_event), &g, nullptr, 0);
}

void unguard_box(box_guard& g) {
    if (g.timer) g.gtk->source_remove(g.timer);
    g.timer = 0;
}

}  // namespace posix
