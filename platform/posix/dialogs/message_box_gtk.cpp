#include "platform/posix/dialogs/message_box_gtk.h"

#include <optional>
#include <string>

#include "platform/posix/dialogs/box_kinds.h"

namespace posix {
namespace {

gtk_widget* on_screen = nullptr;  // the box that gtk_message_box runs now

int message_type(box_icon icon) {
    switch (icon) {
        case box_icon::information: return gtk_message_info;
        case box_icon::warning: return gtk_message_warning;
        case box_icon::error: return gtk_message_error;
        case box_icon::none: break;
    }
    return gtk_message_other;
}

const char* icon_name(box_icon icon) {
    switch (icon) {
        case box_icon::information: return "dialog-information";
        case box_icon::warning: return "dialog-warning";
        case box_icon::error: return "dialog-error";
        case box_icon::none: break;
    }
    return nullptr;
}

// GTK names a message dialog for screen readers by its kind ("Information"). A Windows screen
// reader announces a box by its caption, so the caption becomes the name and the kind the
// description.
void name_for_screen_readers(const gtk_library& gtk, gtk_widget* dialog, const std::string& caption) {
    atk_object* accessible = gtk.widget_get_accessible(dialog);
    if (!accessible) return;
    const char* kind = gtk.atk_get_name(accessible);
    if (kind && kind[0]) {
        const std::string kept = kind;
        gtk.atk_set_description(accessible, kept.c_str());
    }
    gtk.atk_set_name(accessible, caption.c_str());
}

}  // namespace

int gtk_message_box(const gtk_library& gtk, const std::string& text, const std::string& caption, UINT type) {
    const std::optional<box_buttons> row = buttons_for(type);
    if (!row) return 0;

    const box_icon icon = icon_for(type);
    gtk_widget* dialog = gtk.message_dialog_new(nullptr, gtk_dialog_modal, message_type(icon),
                                                gtk_buttons_none, "%s", text.c_str());
    if (!dialog) return 0;
    gtk.window_set_title(dialog, caption.c_str());
    gtk.window_set_position(dialog, gtk_win_pos_center);
    dress_window(gtk, dialog);
    if (const char* name = icon_name(icon)) {
        gtk_widget* image = gtk.image_new_from_icon_name(name, gtk_icon_size_dialog);
        gtk.message_dialog_set_image(dialog, image);
        gtk.widget_show(image);
    }
    gtk_widget* first = nullptr;
    for (int i = 0; i < row->count; ++i) {
        const box_button& b = row->buttons[i];
        gtk_widget* button = gtk.dialog_add_button(dialog, gtk.dgettext("gtk30", b.gtk_label), b.id);
        if (i == 0) first = button;
    }
    gtk.dialog_set_default_response(dialog, row->buttons[0].id);
    if (first) gtk.widget_grab_focus(first);
    name_for_screen_readers(gtk, dialog, caption);

    on_screen = dialog;
    const int response = gtk.dialog_run(dialog);
    on_screen = nullptr;
    gtk.widget_destroy(dialog);
    gtk_pump(gtk);  // the box leaves the screen now, not at the next dialog
    for (int i = 0; i < row->count; ++i)
        if (response == row->buttons[i].id) return response;
    return row->on_escape;  // Escape, the close button, or the window gone
}

void gtk_message_box_dismiss(const gtk_library& gtk) {
    if (on_screen) gtk.dialog_response(on_screen, gtk_response_delete_event);
}

}  // namespace posix
