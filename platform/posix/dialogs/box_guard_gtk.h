// A box takes no click or key that began before it was shown, nor for about half a second after
// it appears, so that a double click or a second Enter meant for the box before never answers
// this one unseen (browsers guard their confirmation dialogs the same way). Until then its
// buttons are greyed out, which a screen reader reports too, and keys and the close button
// are ignored; a key held down since then stays ignored until it is let go.
#pragma once

#include "platform/posix/dialogs/gtk_library.h"

namespace posix {

inline constexpr unsigned box_guard_ms = 500;

struct box_guard {
    const gtk_library* gtk = nullptr;
    gtk_widget* buttons[3] = {};
    int count = 0;
    gtk_widget* focused = nullptr;  // the default button, focused once the box takes input
    unsigned timer = 0;  // the guard's timer, then the idle that opens the box
    bool started = false;
    bool open = false;  // the box takes input
    int held[8] = {};   // keys pressed while guarded and not let go since
    int held_count = 0;
};

// Call once the buttons are added, before the box shows. `guard` must outlive the box's run.
void guard_box(const gtk_library& gtk, gtk_widget* dialog, box_guard& guard);

// Call once the box's run has returned, before the guard goes.
void unguard_box(box_guard& guard);

}  // namespace posix
