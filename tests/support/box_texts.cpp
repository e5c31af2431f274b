/*
 * Appends each line as a bullet ending in CRLF, so the end text's own leading CRLF leaves a blank
 * line after the last bullet.
 */
#include "tests/support/box_texts.h"

namespace expected {

std::u16string summary_text(const std::vector<std::u16string_view>& lines) {
    if (lines.empty()) return std::u16string(nothing_done_text);
    std::u16string text(summary_head);
    for (const std::u16string_view line : lines) {
        text += u"- ";
        text += line;
        text += u"\r\n";
    }
    text += summary_end;
    return text;
}

}  // namespace expected
