#include "app/session.h"

#include "app/decisions.h"
#include "app/plan.h"
#include "app/run_state.h"
#include "app/show_box.h"
#include "app/summary.h"
#include "log/echo_nospace.h"
#include "paths/known_folder.h"
#include "platform/win32_api.h"

namespace {

// The welcome text, around the name of the platform's bin.
constexpr char16_t welcome_before_bin[] =
    u"Welcome to the Tivalde Cleanup Tool.\r\n\r\nYou will be asked a few questions so we can get "
    u"order into your system's Tivalde files.\r\n\r\nAny deleted content is moved to the ";
constexpr char16_t welcome_after_bin[] =
    u" from where you can restore it.\r\nThis tool will never delete samples created by "
    u"Tivalde, in case you're still using them in projects.";

constexpr UINT welcome_type = MB_OKCANCEL | MB_ICONINFORMATION;  // 0x41
constexpr UINT summary_type = MB_OK | MB_ICONINFORMATION;        // 0x40

// A run asked to stop says so, once: in a last box where the user asked in a window (the
// progress window's Cancel), as one line on the standard error stream after a signal.
constexpr char16_t stopped_text[] =
    u"The cleanup was stopped before it finished. Nothing is lost: run the Tivalde Cleanup Tool "
    u"again to finish it.";
constexpr UINT stopped_type = MB_OK | MB_ICONINFORMATION;  // 0x40

struct folder_row {
    const KNOWNFOLDERID& id;
    const char16_t* name;
    std::u16string known_folders::*folder;
};

// Resolved in this order.
const folder_row folder_rows[] = {
    {FOLDERID_LocalAppData, u"FOLDERID_LocalAppData", &known_folders::LocalAppData},
    {FOLDERID_RoamingAppData, u"FOLDERID_RoamingAppData", &known_folders::RoamingAppData},
    {FOLDERID_Documents, u"FOLDERID_Documents", &known_folders::Documents},
    {FOLDERID_ProgramFilesX86, u"FOLDERID_ProgramFilesX86", &known_folders::ProgramFilesX86},
};

// The exit code of a run that ends before its summary: the user cancelled, or it was asked to
// stop, which it then says.
int ended_early() {
    if (!os().stop_requested()) return 1;
    if (os().stop_asked_in_window())
        show_box(stopped_text, stopped_type);
    else
        echo_error_line() << stopped_text;
    return 1;
}

}  // namespace

int run_session() {
    const std::u16string welcome =
        welcome_before_bin + from_wide(os().recycle_bin_name()) + welcome_after_bin;
    if (show_box(welcome, welcome_type) != IDOK) return ended_early();

    summary_set lines;
    known_folders folders;
    for (const folder_row& row : folder_rows)
        resolve_known_folder(row.id, known_folder_flags, folders.*row.folder, row.name);

    decision_flags flags;
    if (decide(folders.ProgramFilesX86, folders.Documents, flags) == decision_outcome::cancelled)
        return ended_early();

    // Asked to stop, the run ends after the step in flight, without a summary: what it did
    // is whole, and a new run takes up what is left.
    for (const auto phase : {old_product_data_steps, sound_bank_steps, beta_leftover_steps,
                             empty_folder_sweep_steps})
        if (!run_phase(phase, flags, folders, lines)) return ended_early();

    show_box(build_summary_text(lines), summary_type);
    return 0;
}
