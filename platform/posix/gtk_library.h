// GTK 3, loaded at run time for the desktop face of the dialogs: the program links no GTK and
// needs none to start. Only the few functions the dialogs and the progress window call are
// looked up, by name, with the prototypes and constants of GTK's documented API written here.
#pragma once

namespace posix {

// Opaque GObject instances: a widget, and the accessible object behind it.
struct gtk_widget;
struct atk_object;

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

using gtk_callback = void (*)();

struct gtk_library {
    void (*disable_setlocale)();
    int (*init_check)(int* argc, char*** argv);
    int (*events_pending)();
    int (*main_iteration_do)(int blocking);
    void* (*display_get_default)();
    void (*display_flush)(void* display);

    gtk_widget* (*message_dialog_new)(gtk_widget* parent, int flags, int type, int buttons,
                                      const char* format, ...);
    void (*message_dialog_set_image)(gtk_widget* dialog, gtk_widget* image);
    gtk_widget* (*image_new_from_icon_name)(const char* icon_name, int size);
    gtk_widget* (*dialog_add_button)(gtk_widget* dialog, const char* text, int response);
    void (*dialog_set_default_response)(gtk_widget* dialog, int response);
    int (*dialog_run)(gtk_widget* dialog);

    gtk_widget* (*window_new)(int type);
    void (*window_set_title)(gtk_widget* window, const char* title);
    void (*window_set_position)(gtk_widget* window, int position);
    void (*window_set_resizable)(gtk_widget* window, int resizable);
    void (*window_set_deletable)(gtk_widget* window, int deletable);
    gtk_widget* (*box_new)(int orientation, int spacing);
    void (*container_add)(gtk_widget* container, gtk_widget* child);
    void (*container_set_border_width)(gtk_widget* container, unsigned width);
    gtk_widget* (*label_new)(const char* text);
    void (*label_set_text)(gtk_widget* label, const char* text);
    gtk_widget* (*progress_bar_new)();
    void (*progress_bar_set_fraction)(gtk_widget* bar, double fraction);
    void (*widget_set_size_request)(gtk_widget* widget, int width, int height);
    void (*widget_show)(gtk_widget* widget);
    void (*widget_show_all)(gtk_widget* widget);
    void (*widget_grab_focus)(gtk_widget* widget);
    void (*widget_destroy)(gtk_widget* widget);
    atk_object* (*widget_get_accessible)(gtk_widget* widget);

    const char* (*atk_get_name)(atk_object* accessible);
    void (*atk_set_name)(atk_object* accessible, const char* name);
    void (*atk_set_description)(atk_object* accessible, const char* description);

    unsigned long (*signal_connect_data)(void* instance, const char* signal, gtk_callback handler,
                                         void* data, void (*destroy_data)(void*, void*), int flags);
    const char* (*dgettext)(const char* domain, const char* text);
};

// The library, loaded and initialised on the display of the environment at the first call;
// null when it cannot be loaded, lacks a function, or cannot open the display. Either outcome
// holds for the rest of the process.
const gtk_library* gtk_on_display();

// Runs what GTK has queued (drawing, input, window changes) without waiting, and sends it all to
// the display: the program has no main loop, so its windows are kept alive from its own steps.
void gtk_pump(const gtk_library& gtk);

}  // namespace posix
