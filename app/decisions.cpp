/*
 * Settles, before anything is moved or deleted, the flags that open or close the gated rows of the
 * cleanup plan. The edition table is walked first: an installed beta forces its keep flag with a
 * mere warning, otherwise the user's answer sets it. Only then are the old sound-bank folders
 * probed. Cancel on any question leaves at once, with the flags set so far still in the caller's
 * object, and run_session then ends before the first phase.
 */
#include "app/decisions.h"

#include <string_view>

#include "app/show_box.h"
#include "fileops/compound_ops.h"
#include "paths/existence.h"
#include "platform/win32_api.h"

namespace {

struct edition_check {
    std::u16string_view installed_beta;  // below ProgramFilesX86
    std::u16string_view warning;         // shown when that beta is installed
    std::u16string_view question;        // asked otherwise
    // The flag this row settles, held as a member pointer so that one loop serves both editions.
    bool decision_flags::*keep;
};

constexpr UINT warning_type = MB_OK | MB_ICONWARNING;          // 0x30
constexpr UINT question_type = MB_YESNOCANCEL | MB_ICONHAND;   // 0x13

constexpr edition_check edition_checks[] = {
    {u"Kelvor\\Tivalde Lark Beta\\Tivalde.exe",
     u"An old Tivalde Lark Beta (0.9.3 or earlier) is still installed on this system, which we'll "
     u"ignore now.\r\nYou can re-run this tool after you uninstalled it.",
     u"Will you still be using Tivalde Lark (not Summit) 0.9.3 (or earlier) with your existing "
     u"data?\r\n\r\n'Yes' will keep your old databases/settings\r\n'No' will also remove your old "
     u"databases/settings",
     &decision_flags::keep_lark_data},
    {u"Kelvor\\Tivalde Summit Beta\\Tivalde.exe",
     u"An old Tivalde Summit Beta (0.9.3 or earlier) is still installed on this system, which "
     u"we'll ignore now.\r\nYou can re-run this tool after you uninstalled it.",
     u"Will you still be using Tivalde Summit 0.9.3 (or earlier) with your existing data?\r\n\r\n"
     u"'Yes' will keep your old databases/settings\r\n'No' will also remove your old "
     u"databases/settings!",
     &decision_flags::keep_summit_data},
};

// Probed in this order below Documents; the first one with content settles the question.
constexpr std::u16string_view old_sound_bank_folders[] = {
    u"Tivalde\\Lark\\Sound Banks",   u"Tivalde\\Lark Beta\\Sound Banks",
    u"Tivalde\\Summit\\Sound Banks", u"Tivalde\\Summit Beta\\Sound Banks",
    u"Tivalde\\Common\\Sound Banks",
};

constexpr std::u16string_view sound_bank_question =
    u"Content in one or more old Sound Banks folders was detected.\r\n\r\nDo you want to move it "
    u"to the new common folder for Tivalde 0.9.4 and later? This is recommended unless you are "
    u"using manual hacks like hard links.";

// An unresolved base folder runs no probe: the installed beta counts as not found, a
// sound-bank folder as missing. Nothing is ever looked up relative to the current folder.
bool beta_installed(const std::u16string& ProgramFilesX86, std::u16string_view below) {
    if (ProgramFilesX86.empty()) return false;
    return file_exists(ProgramFilesX86 + std::u16string(below));
}

bool old_sound_banks_have_content(const std::u16string& Documents) {
    if (Documents.empty()) return false;
    // Documents already ends with a separator, so the relative folder is appended as it stands.
    for (const std::u16string_view folder : old_sound_bank_folders)
        if (!is_empty_or_missing(Documents + std::u16string(folder))) return true;
    return false;
}

}  // namespace

decision_outcome decide(const std::u16string& ProgramFilesX86, const std::u16string& Documents,
                        decision_flags& flags) {
    // Starts from all false, so a question that is never asked leaves its flag at false.
    flags = decision_flags{};
    for (const edition_check& edition : edition_checks) {
        if (beta_installed(ProgramFilesX86, edition.installed_beta)) {
            show_box(edition.warning, warning_type);
            // Keeping the data closes this edition's removal rows. With Lark Beta installed and No
            // answered for Summit, the first phase skips rows 1 to 3 and runs rows 4 to 6.
            flags.*edition.keep = true;
            continue;
        }
        const int answer = show_box(edition.question, question_type);
        // Closing the box with Esc also returns IDCANCEL, so it cancels the run and is not taken
        // as a No.
        if (answer == IDCANCEL) return decision_outcome::cancelled;
        flags.*edition.keep = answer == IDYES;
    }
    // With no content found, move_sound_banks stays false and the moving rows are skipped; the row
    // that removes empty sound-bank folders runs regardless.
    if (old_sound_banks_have_content(Documents)) {
        const int answer = show_box(sound_bank_question, question_type);
        if (answer == IDCANCEL) return decision_outcome::cancelled;
        flags.move_sound_banks = answer == IDYES;
    }
    return decision_outcome::proceed;
}
