// The texts of the program's boxes, as the user must see them: the expectations the tests
// hold the program to, written once for every suite.
//
// tests/support/box_texts.py reads this file for the Python suites: keep each text one
// `inline constexpr std::u16string_view` of u"..." pieces.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace expected {

inline constexpr std::u16string_view caption = u"Tivalde Cleanup Tool 0.9.4";

// The welcome box of the Windows build, which names the Windows Recycle Bin.
inline constexpr std::u16string_view welcome_text =
    u"Welcome to the Tivalde Cleanup Tool.\r\n\r\nYou will be asked a few questions so we can get order "
    u"into your system's Tivalde files.\r\n\r\nAny deleted content is moved to the Windows Recycle Bin "
    u"from where you can restore it.\r\nThis tool will never delete samples created by Tivalde, in "
    u"case you're still using them in projects.";
// The welcome box of the Linux build, which names the Trash; the rest is the same.
inline constexpr std::u16string_view trash_welcome_text =
    u"Welcome to the Tivalde Cleanup Tool.\r\n\r\nYou will be asked a few questions so we can get order "
    u"into your system's Tivalde files.\r\n\r\nAny deleted content is moved to the Trash from where you "
    u"can restore it.\r\nThis tool will never delete samples created by Tivalde, in case you're still "
    u"using them in projects.";
inline constexpr std::u16string_view lark_warning_text =
    u"An old Tivalde Lark Beta (0.9.3 or earlier) is still installed on this system, which we'll "
    u"ignore now.\r\nYou can re-run this tool after you uninstalled it.";
inline constexpr std::u16string_view lark_question_text =
    u"Will you still be using Tivalde Lark (not Summit) 0.9.3 (or earlier) with your existing "
    u"data?\r\n\r\n'Yes' will keep your old databases/settings\r\n'No' will also remove your old "
    u"databases/settings";
inline constexpr std::u16string_view summit_warning_text =
    u"An old Tivalde Summit Beta (0.9.3 or earlier) is still installed on this system, which we'll "
    u"ignore now.\r\nYou can re-run this tool after you uninstalled it.";
inline constexpr std::u16string_view summit_question_text =
    u"Will you still be using Tivalde Summit 0.9.3 (or earlier) with your existing data?\r\n\r\n'Yes' "
    u"will keep your old databases/settings\r\n'No' will also remove your old databases/settings!";
inline constexpr std::u16string_view sound_bank_question_text =
    u"Content in one or more old Sound Banks folders was detected.\r\n\r\nDo you want to move it to "
    u"the new common folder for Tivalde 0.9.4 and later? This is recommended unless you are using "
    u"manual hacks like hard links.";
inline constexpr std::u16string_view nothing_done_text =
    u"Nothing needed to be cleaned up this time.\r\n\r\nHave a nice yay!";
// The last box of a run stopped by Cancel in the progress window; the same sentence is the one
// line on standard error of a run stopped by a signal.
inline constexpr std::u16string_view stopped_text =
    u"The cleanup was stopped before it finished. Nothing is lost: run the Tivalde Cleanup Tool again "
    u"to finish it.";
// The summary box with lines: this head, "- " and a line and "\r\n" for each, then this end.
inline constexpr std::u16string_view summary_head = u"Cleanup summary:\r\n\r\n";
inline constexpr std::u16string_view summary_end = u"\r\nHave a nice yay!";

// The welcome text of the build these tests run on.
std::u16string_view native_welcome_text();

// The summary box's text for the lines in the order the box lists them; the nothing-done text
// for none.
std::u16string summary_text(const std::vector<std::u16string_view>& lines);

}  // namespace expected
