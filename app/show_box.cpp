/*
 * Copies the view first, since MessageBoxW needs null-terminated text and a view need not be.
 */
#include "app/show_box.h"

#include <string>

int show_box(std::u16string_view text, UINT type) {
    const std::u16string owned_text(text);
    const std::u16string caption = box_caption;
    return os().MessageBoxW(nullptr, wide(owned_text), wide(caption), type);
}
