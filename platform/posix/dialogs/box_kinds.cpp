#include "platform/posix/dialogs/box_kinds.h"

namespace posix {
namespace {

std::optional<box_buttons> row_of(UINT type) {
    switch (type & 0xF) {
        case MB_OK: return box_buttons{"[O]K: ", {{IDOK, 'o', "OK", "_OK"}}, 1, IDOK};
        case MB_OKCANCEL:
            return box_buttons{"[O]K / [C]ancel: ", {{IDOK, 'o', "OK", "_OK"}, {IDCANCEL, 'c', "Cancel", "_Cancel"}}, 2,
                               IDCANCEL};
        case MB_YESNOCANCEL:
            return box_buttons{"[Y]es / [N]o / [C]ancel: ",
                               {{IDYES, 'y', "Yes", "_Yes"}, {IDNO, 'n', "No", "_No"}, {IDCANCEL, 'c', "Cancel", "_Cancel"}},
                               3, IDCANCEL};
        default: return std::nullopt;  // no other kind is drawn by this layer
    }
}

}  // namespace

std::optional<box_buttons> buttons_for(UINT type) {
    std::optional<box_buttons> row = row_of(type);
    if (!row) return row;
    // MB_DEFBUTTON2 and MB_DEFBUTTON3 name the second and third button; one the box lacks
    // leaves the first the default, as Windows does.
    const int asked = static_cast<int>((type & 0xF00) >> 8);
    if (asked < row->count) row->default_at = asked;
    return row;
}

const box_button& default_button(const box_buttons& row) { return row.buttons[row.default_at]; }

box_icon icon_for(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONHAND: return box_icon::error;
        case MB_ICONWARNING: return box_icon::warning;
        case MB_ICONINFORMATION: return box_icon::information;
        default: return box_icon::none;
    }
}

}  // namespace posix
