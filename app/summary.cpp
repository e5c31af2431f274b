/*
 * Builds the closing text, one bullet per distinct line, sorted by code unit and not by the order
 * the steps ran.
 */
#include "app/summary.h"

std::u16string build_summary_text(const summary_set& lines) {
    std::u16string text;
    if (lines.empty()) {
        text = u"Nothing needed to be cleaned up this time.\r\n";
    } else {
        text = u"Cleanup summary:\r\n\r\n";
        for (const std::u16string& line : lines) text += u"- " + line + u"\r\n";
    }
    text += u"\r\nHave a nice yay!";
    return text;
}
