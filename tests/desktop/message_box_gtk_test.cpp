// MessageBoxW's desktop face answered as a user answers it: keys after the box got the focus
// (Return for the default, Tab to move on, Alt and a button's mnemonic, Escape) and the close
// button a window manager gives it; each gives the result a Windows box gives, and none of them
// answers while the box has just appeared. Runs on a display (desktop_e2e.py session); a helper
// process presses the keys while the box waits.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/posix/dialogs/dialog_face.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace {

// What answered() gives when the box took input again before `early` could be pressed.
constexpr int too_late = -2;

// Shows the box while the helper answers it; the box's result, or -1 when the helper found no
// box to answer, or none that still took no input after `early` (pressed at once when the box
// showed, while it takes no input); too_late when the box took input before `early` was sent.
int answered(UINT type, const std::string& caption, const char* action, const char* early = nullptr) {
    const pid_t helper = fork();
    if (helper == 0) {
        execl("/usr/bin/python3", "python3", TIVALDE_ANSWER_WINDOW, caption.c_str(), action, early,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::u16string wide_caption(caption.begin(), caption.end());
    const int result = native_platform().MessageBoxW(nullptr, u"Line one.\r\nLine two.", wide_caption.c_str(), type);
    int status = 0;
    waitpid(helper, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return too_late;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : -1;
}

// Each box shows in a sandbox (HOME and the XDG folders of its own), on the desktop face.
class gtk_message_box : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(posix::dialog_face(), posix::face::desktop)
            << "the desktop face does not serve here: no display, or no GTK";
    }
    sandbox box;
};

TEST_F(gtk_message_box, keys_and_the_close_button_give_the_windows_results) {
    struct answer_case {
        UINT type;
        const char* action;
        int expected;
    };
    const answer_case cases[] = {
        {MB_OK | MB_ICONINFORMATION, "Return", IDOK},
        {MB_OK | MB_ICONWARNING, "Escape", IDOK},  // no Cancel: Escape is OK
        {MB_OK, "close", IDOK},
        {MB_OKCANCEL | MB_ICONINFORMATION, "Return", IDOK},
        {MB_OKCANCEL, "alt+o", IDOK},
        {MB_OKCANCEL, "alt+c", IDCANCEL},
        {MB_OKCANCEL, "Tab Return", IDCANCEL},  // Cancel follows OK, as on Windows
        {MB_OKCANCEL, "Escape", IDCANCEL},
        {MB_OKCANCEL, "close", IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONHAND, "Return", IDYES},
        {MB_YESNOCANCEL, "alt+y", IDYES},
        {MB_YESNOCANCEL, "alt+n", IDNO},
        {MB_YESNOCANCEL, "Tab Return", IDNO},
        {MB_YESNOCANCEL, "Tab Tab Return", IDCANCEL},
        {MB_YESNOCANCEL, "alt+c", IDCANCEL},
        {MB_YESNOCANCEL, "Escape", IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONWARNING, "close", IDCANCEL},
        // The second button the default: Enter picks it, Tab moves on from it.
        {MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, "Return", IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, "Tab Return", IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, "alt+y", IDYES},
        {MB_OKCANCEL | MB_DEFBUTTON2, "Return", IDCANCEL},
        {MB_OK | MB_DEFBUTTON2, "Return", IDOK},  // a default the box lacks: the first button
    };
    int number = 0;
    for (const answer_case& c : cases) {
        // A caption of its own, so that the helper cannot meet the box before.
        const std::string caption = "Box " + std::to_string(++number);
        EXPECT_EQ(answered(c.type, caption, c.action), c.expected) << "type " << c.type << ", " << c.action;
    }
}

// For its first moment on the screen a box takes no key and no close: what is pressed then was
// meant for what was there before. The box stays, unanswered, and answers once it takes input.
TEST_F(gtk_message_box, keys_pressed_as_it_appears_do_not_answer) {
    struct early_case {
        UINT type;
        const char* early;
        const char* action;
        int expected;
    };
    const early_case cases[] = {
        {MB_OKCANCEL | MB_ICONINFORMATION, "Return", "alt+c", IDCANCEL},
        {MB_YESNOCANCEL, "Return Return", "alt+n", IDNO},
        {MB_YESNOCANCEL, "alt+y", "Escape", IDCANCEL},
        {MB_YESNOCANCEL, "Escape", "alt+y", IDYES},
        {MB_YESNOCANCEL, "close", "Return", IDYES},
        {MB_OKCANCEL, "space", "alt+c", IDCANCEL},
    };
    int number = 0, told = 0;
    for (const early_case& c : cases) {
        const std::string caption = "Early box " + std::to_string(++number);
        const int result = answered(c.type, caption, c.action, c.early);
        if (result == too_late) continue;  // the machine was too slow for this press to tell anything
        ++told;
        EXPECT_EQ(result, c.expected) << c.early << ", then " << c.action;
    }
    if (told < number) std::printf("%d of %d early presses came too late to tell anything\n", number - told, number);
}

TEST_F(gtk_message_box, what_it_cannot_show_gives_zero_at_once) {
    std::u16string broken = u"broken ";
    broken.push_back(static_cast<char16_t>(0xDC00));
    EXPECT_EQ(native_platform().MessageBoxW(nullptr, broken.c_str(), u"Box", MB_OK), 0);
    EXPECT_EQ(native_platform().MessageBoxW(nullptr, u"Text", broken.c_str(), MB_OK), 0);
    EXPECT_EQ(native_platform().MessageBoxW(nullptr, u"Yes or no?", u"Box", 0x4 /* MB_YESNO */), 0);
}

}  // namespace
