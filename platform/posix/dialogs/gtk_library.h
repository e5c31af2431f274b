// GTK 3, loaded at run time for the desktop face of the dialogs: the program links no GTK and
// needs none to start. Only the few functions the dialogs and the progress window call are
// looked up, by name, with the prototypes and constants of GTK's documented API written here.
// The desktop face runs in a helper process of its own (desktop_helper.h); only that process
// loads the library.
#pragma once

namespace posix {

// Opaque GObject instances: a widget, and the accessible object behind it.
struct gtk_widget;
struct atk_object;
struct gtk_icon_theme;
struct gdk_event;
struct gdk_monitor;
struct g_list {  // GList, as GLib documents it
    void* data;
    g_list* next;
    g_list* prev;
};
struct gdk_rectangle {  // GdkRectangle
    int x, y, width, height;
};
struct gtk_requisition {  // GtkRequisition
    int width, height;
};

inline constexpr int gtk_dialog_modal = 1;              // GTK_DIALOG_MODAL
inline constexpr int gtk_message_info = 0;              // GTK_MESSAGE_INFO
inline constexpr int gtk_message_warning = 1;           // GTK_MESSAGE_WARNING
inline constexpr int gtk_message_error = 3;             // GTK_MESSAGE_ERROR
inline constexpr int gtk_message_other = 4;             // GTK_MESSAGE_OTHER
inline constexpr int gtk_buttons_none = 0;              // GTK_BUTTONS_NONE
inline constexpr int gtk_response_delete_event = -4;    // GTK_RESPONSE_DELETE_EVENT
inline constexpr int gtk_win_pos_center = 1;            // GTK_WIN_POS_CENTER
inline constexpr int gtk_window_toplevel = 0;           // GTK_WINDOW_TOPLEVEL
inline constexpr int gtk_orientation_vertical = 1;      // GTK_ORIENTATION_VERTICAL
inline constexpr int gtk_icon_size_dialog = 6;          // GTK_ICON_SIZE_DIALOG
inline constexpr int gtk_align_end = 2;                 // GTK_ALIGN_END
inline constexpr int g_io_in = 1;                       // G_IO_IN
inline constexpr int g_io_err = 8;                      // G_IO_ERR
inline constexpr int g_io_hup = 16;                     // G_IO_HUP
inline constexpr unsigned gdk_key_escape = 0xff1b;      // GDK_KEY_Escape
inline constexpr int gtk_policy_automatic = 1;          // GTK_POLICY_AUTOMATIC
inline constexpr int gtk_policy_never = 2;              // GTK_POLICY_NEVER
inline constexpr int pango_wrap_word_char = 2;          // PANGO_WRAP_WORD_CHAR
inline constexpr int gdk_delete = 0;                    // GDK_DELETE
inline constexpr int gdk_key_press = 8;                 // GDK_KEY_PRESS

using gtk_callback = void (*)();
using g_fd_callback = int (*)(int fd, int condition, void* data);
using g_source_callback = int (*)(void* data);

// Every function the desktop face calls: its slot in gtk_library, the name it is looked up by,
// and its prototype. The struct and the lookups are both made from this one list, so that no
// slot can exist without its lookup.
#define TIVALDE_GTK_FUNCTIONS(F)                                                                   \
    F(disable_setlocale, "gtk_disable_setlocale", void, ())                                         \
    F(init_check, "gtk_init_check", int, (int* argc, char*** argv))                                 \
    F(events_pending, "gtk_events_pending", int, ())                                                \
    F(main_iteration_do, "gtk_main_iteration_do", int, (int blocking))                              \
    F(main, "gtk_main", void, ())                                                                   \
    F(main_quit, "gtk_main_quit", void, ())                                                         \
    F(display_get_default, "gdk_display_get_default", void*, ())                                    \
    F(display_flush, "gdk_display_flush", void, (void* display))                                    \
    F(unix_fd_add, "g_unix_fd_add", unsigned, (int fd, int condition, g_fd_callback f, void* data)) \
    F(timeout_add, "g_timeout_add", unsigned, (unsigned interval_ms, g_source_callback f, void* data)) \
    F(idle_add_full, "g_idle_add_full", unsigned,                                                   \
      (int priority, g_source_callback f, void* data, void* notify))                                \
    F(source_remove, "g_source_remove", int, (unsigned id))                                         \
    F(display_sync, "gdk_display_sync", void, (void* display))                                      \
    F(event_get_keyval, "gdk_event_get_keyval", int, (const void* event, unsigned* keyval))         \
    F(message_dialog_new, "gtk_message_dialog_new", gtk_widget*,                                    \
      (gtk_widget * parent, int flags, int type, int buttons, const char* format, ...))             \
    F(message_dialog_set_image, "gtk_message_dialog_set_image", void,                               \
      (gtk_widget * dialog, gtk_widget * image))                                                    \
    F(image_new_from_icon_name, "gtk_image_new_from_icon_name", gtk_widget*,                        \
      (const char* icon_name, int size))                                                            \
    F(dialog_add_button, "gtk_dialog_add_button", gtk_widget*,                                      \
      (gtk_widget * dialog, const char* text, int response))                                        \
    F(dialog_set_default_response, "gtk_dialog_set_default_response", void,                         \
      (gtk_widget * dialog, int response))                                                          \
    F(dialog_run, "gtk_dialog_run", int, (gtk_widget * dialog))                                     \
    F(dialog_response, "gtk_dialog_response", void, (gtk_widget * dialog, int response))            \
    F(window_new, "gtk_window_new", gtk_widget*, (int type))                                        \
    F(window_set_title, "gtk_window_set_title", void, (gtk_widget * window, const char* title))     \
    F(window_set_position, "gtk_window_set_position", void, (gtk_widget * window, int position))    \
    F(window_set_resizable, "gtk_window_set_resizable", void, (gtk_widget * window, int resizable)) \
    F(window_set_skip_taskbar_hint, "gtk_window_set_skip_taskbar_hint", void,                       \
      (gtk_widget * window, int skip))                                                              \
    F(window_set_icon_name, "gtk_window_set_icon_name", void,                                       \
      (gtk_widget * window, const char* name))                                                      \
    F(icon_theme_get_default, "gtk_icon_theme_get_default", gtk_icon_theme*, ())                    \
    F(icon_theme_has_icon, "gtk_icon_theme_has_icon", int,                                          \
      (gtk_icon_theme * theme, const char* name))                                                   \
    F(box_new, "gtk_box_new", gtk_widget*, (int orientation, int spacing))                          \
    F(container_add, "gtk_container_add", void, (gtk_widget * container, gtk_widget * child))       \
    F(container_set_border_width, "gtk_container_set_border_width", void,                           \
      (gtk_widget * container, unsigned width))                                                     \
    F(label_new, "gtk_label_new", gtk_widget*, (const char* text))                                  \
    F(label_set_text, "gtk_label_set_text", void, (gtk_widget * label, const char* text))           \
    F(button_new_with_mnemonic, "gtk_button_new_with_mnemonic", gtk_widget*, (const char* label))   \
    F(progress_bar_new, "gtk_progress_bar_new", gtk_widget*, ())                                    \
    F(progress_bar_set_fraction, "gtk_progress_bar_set_fraction", void,                             \
      (gtk_widget * bar, double fraction))                                                          \
    F(widget_set_size_request, "gtk_widget_set_size_request", void,                                 \
      (gtk_widget * widget, int width, int height))                                                 \
    F(widget_set_halign, "gtk_widget_set_halign", void, (gtk_widget * widget, int align))           \
    F(widget_set_sensitive, "gtk_widget_set_sensitive", void, (gtk_widget * widget, int sensitive)) \
    F(widget_show, "gtk_widget_show", void, (gtk_widget * widget))                                  \
    F(widget_show_all, "gtk_widget_show_all", void, (gtk_widget * widget))                          \
    F(widget_grab_focus, "gtk_widget_grab_focus", void, (gtk_widget * widget))                      \
    F(widget_destroy, "gtk_widget_destroy", void, (gtk_widget * widget))                            \
    F(widget_get_accessible, "gtk_widget_get_accessible", atk_object*, (gtk_widget * widget))       \
    F(atk_get_name, "atk_object_get_name", const char*, (atk_object * accessible))                  \
    F(atk_set_name, "atk_object_set_name", void, (atk_object * accessible, const char* name))       \
    F(atk_set_description, "atk_object_set_description", void,                                      \
      (atk_object * accessible, const char* description))                                           \
    F(signal_connect_data, "g_signal_connect_data", unsigned long,                                  \
      (void* instance, const char* signal, gtk_callback handler, void* data,                        \
       void (*destroy_data)(void*, void*), int flags))                                              \
    F(event_get_event_type, "gdk_event_get_event_type", int, (const gdk_event* event))              \
    F(event_get_scancode, "gdk_event_get_scancode", int, (gdk_event * event))                       \
    F(message_dialog_get_message_area, "gtk_message_dialog_get_message_area", gtk_widget*,          \
      (gtk_widget * dialog))                                                                        \
    F(container_get_children, "gtk_container_get_children", g_list*, (gtk_widget * container))      \
    F(list_free, "g_list_free", void, (g_list * list))                                              \
    F(container_remove, "gtk_container_remove", void, (gtk_widget * container, gtk_widget * child)) \
    F(object_ref, "g_object_ref", void*, (void* object))                                            \
    F(object_unref, "g_object_unref", void, (void* object))                                         \
    F(box_pack_start, "gtk_box_pack_start", void,                                                   \
      (gtk_widget * box, gtk_widget * child, int expand, int fill, unsigned padding))               \
    F(scrolled_window_new, "gtk_scrolled_window_new", gtk_widget*, (void* hadjustment, void* vadjustment)) \
    F(scrolled_window_set_policy, "gtk_scrolled_window_set_policy", void,                          \
      (gtk_widget * window, int horizontal, int vertical))                                          \
    F(scrolled_window_set_propagate_natural_width, "gtk_scrolled_window_set_propagate_natural_width", \
      void, (gtk_widget * window, int propagate))                                                   \
    F(scrolled_window_set_propagate_natural_height, "gtk_scrolled_window_set_propagate_natural_height", \
      void, (gtk_widget * window, int propagate))                                                   \
    F(scrolled_window_set_max_content_height, "gtk_scrolled_window_set_max_content_height", void,  \
      (gtk_widget * window, int height))                                                            \
    F(label_set_line_wrap, "gtk_label_set_line_wrap", void, (gtk_widget * label, int wrap))         \
    F(label_set_line_wrap_mode, "gtk_label_set_line_wrap_mode", void, (gtk_widget * label, int mode)) \
    F(label_set_max_width_chars, "gtk_label_set_max_width_chars", void, (gtk_widget * label, int n)) \
    F(widget_get_preferred_size, "gtk_widget_get_preferred_size", void,                             \
      (gtk_widget * widget, gtk_requisition * minimum, gtk_requisition * natural))                  \
    F(display_get_monitor, "gdk_display_get_monitor", gdk_monitor*, (void* display, int number))    \
    F(display_get_primary_monitor, "gdk_display_get_primary_monitor", gdk_monitor*, (void* display)) \
    F(monitor_get_workarea, "gdk_monitor_get_workarea", void, (gdk_monitor * monitor, gdk_rectangle * area)) \
    F(dgettext, "g_dgettext", const char*, (const char* domain, const char* text))

struct gtk_library {
#define TIVALDE_GTK_SLOT(slot, symbol, result, parameters) result(*slot) parameters;
    TIVALDE_GTK_FUNCTIONS(TIVALDE_GTK_SLOT)
#undef TIVALDE_GTK_SLOT
};

// The library, loaded and initialised on the display of the environment at the first call;
// null when it cannot be loaded, lacks a function, or cannot open the display. Either outcome
// holds for the rest of the process.
const gtk_library* gtk_on_display();

// Runs what GTK has queued (drawing, input, window changes) without waiting, and sends it all to
// the display.
void gtk_pump(const gtk_library& gtk);

// What every window of the program shares: a button in the taskbar and the window list (a
// Windows box without an owner has one), and the program's icon where the icon theme has it.
void dress_window(const gtk_library& gtk, gtk_widget* window);

}  // namespace posix
