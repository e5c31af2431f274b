#include "platform/posix/dialogs/box_text.h"

#include "platform/posix/kernel/utf.h"

namespace posix {

std::optional<box_text> box_text_for(LPCWSTR text, LPCWSTR caption, UINT type) {
    const std::optional<box_buttons> row = buttons_for(type);
    if (!row) return std::nullopt;
    const std::optional<std::string> text8 = to_utf8(wide_view(text));
    std::optional<std::string> caption8 = to_utf8(wide_view(caption));
    if (!text8 || !caption8) return std::nullopt;
    box_text box{*row, icon_for(type), std::move(*caption8), {}};
    for (std::size_t i = 0; i < text8->size(); ++i) {
        if ((*text8)[i] == '\r' && i + 1 < text8->size() && (*text8)[i + 1] == '\n') continue;
        box.text.push_back((*text8)[i]);
    }
    return box;
}

}  // namespace posix
