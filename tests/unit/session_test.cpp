#include <gtest/gtest.h>

#include "app/decisions.h"
#include "app/session.h"
#include "app/summary.h"
#include "tests/support/box_texts.h"
#include "tests/support/recording_platform.h"

namespace {

using events = std::vector<std::string>;

// Owned strings, so that they compare directly with recorded box texts and can be listed in
// vectors of expected boxes.
const std::u16string caption(expected::caption);
const std::u16string welcome(expected::welcome_text);
const std::u16string lark_question(expected::lark_question_text);
const std::u16string summit_question(expected::summit_question_text);
const std::u16string lark_warning(expected::lark_warning_text);
const std::u16string summit_warning(expected::summit_warning_text);
const std::u16string sound_bank_question(expected::sound_bank_question_text);
const std::u16string nothing_done(expected::nothing_done_text);

// Both paths end in a backslash, unlike the folders scripted below, because decide is handed them
// in this form and the tests append relative paths to them without adding a separator.
const std::u16string D = u"C:\\Users\\ana\\Documents\\";
const std::u16string P = u"C:\\Program Files (x86)\\";

// Known folders as a Windows machine gives them; the shell finds nothing to move.
void script_folders() {
    // The result is nonzero, so a move counts as failed even though the abort flag is false, and
    // it adds nothing to the summary.
    rec::the_script().other_shell_answer = {ERROR_FILE_NOT_FOUND, false};
    // The reference matters: a copy would leave the script without folders.
    auto& folders = rec::the_script().folders;
    folders["FOLDERID_LocalAppData"] = {S_OK, u"C:\\Users\\ana\\AppData\\Local"};
    folders["FOLDERID_RoamingAppData"] = {S_OK, u"C:\\Users\\ana\\AppData\\Roaming"};
    folders["FOLDERID_Documents"] = {S_OK, u"C:\\Users\\ana\\Documents"};
    folders["FOLDERID_ProgramFilesX86"] = {S_OK, u"C:\\Program Files (x86)"};
}

// Replaces the whole list of answers. They are used up in the order the boxes appear, so each list
// must follow the path the run is expected to take.
void answer(std::initializer_list<int> answers) { rec::the_script().box_answers = answers; }

std::vector<std::u16string> box_texts() {
    std::vector<std::u16string> texts;
    for (const rec::box_call& box : rec::boxes()) texts.push_back(box.text);
    return texts;
}

TEST(Session, AnythingButOkOnTheWelcomeBoxEndsWithCodeOneAndTouchesNothing) {
    // Zero stands for a box that could not be shown. It must end the run just as a refusal does,
    // since only IDOK may let the session go on.
    for (const int result : {IDCANCEL, 0, IDNO}) {
        // A new scope for each round keeps the boxes and events of one answer out of the counts of
        // the next.
        rec::scope recording;
        script_folders();
        answer({result});
        EXPECT_EQ(run_session(), 1);
        ASSERT_EQ(rec::boxes().size(), 1u);
        EXPECT_EQ(rec::boxes()[0].text, welcome);
        EXPECT_EQ(rec::boxes()[0].caption, caption);
        EXPECT_EQ(rec::boxes()[0].type, 0x41u);
        EXPECT_TRUE(rec::boxes()[0].owner_null);
        // The single event is the welcome box itself.
        EXPECT_EQ(rec::events().size(), 1u) << "no folder resolved, nothing queried";
        EXPECT_EQ(rec::out_bytes() + rec::err_bytes(), "");
    }
}

// The platform names its bin; the rest of the welcome text is the same on every build.
TEST(Session, TheWelcomeBoxNamesThePlatformsBin) {
    struct bin_case {
        std::u16string bin;
        std::u16string_view text;
    };
    const bin_case cases[] = {
        {u"Windows Recycle Bin", expected::welcome_text},
        {u"Trash", expected::trash_welcome_text},
    };
    for (const bin_case& c : cases) {
        rec::scope recording;
        rec::the_script().recycle_bin_name = c.bin;
        // No folders are scripted, because cancelling the welcome box ends the run before any are
        // looked up.
        answer({IDCANCEL});
        EXPECT_EQ(run_session(), 1);
        ASSERT_EQ(rec::boxes().size(), 1u);
        EXPECT_EQ(rec::boxes()[0].text, c.text) << utf8(c.bin);
    }
}

TEST(Session, ThisBuildsWelcomeBoxNamesItsOwnBin) {
    // No bin name is scripted here: the scope is given the native platform, while the box is still
    // recorded and answered from the script.
    rec::scope recording(&native_platform());
    answer({IDCANCEL});
    EXPECT_EQ(run_session(), 1);
    ASSERT_EQ(rec::boxes().size(), 1u);
    EXPECT_EQ(rec::boxes()[0].text, expected::native_welcome_text());
}

TEST(Session, CleanSystemAsksTheTwoEditionQuestionsAndReportsNothingDone) {
    rec::scope recording;
    script_folders();
    // The answers go to the welcome box, the Lark question, the Summit question and the summary.
    // There is no sound bank question, since no such folder is scripted.
    answer({IDOK, IDNO, IDNO, IDOK});
    EXPECT_EQ(run_session(), 0);
    EXPECT_EQ(box_texts(), (std::vector<std::u16string>{welcome, lark_question, summit_question, nothing_done}));
    const UINT types[] = {0x41, 0x13, 0x13, 0x40};
    for (std::size_t i = 0; i < rec::boxes().size(); ++i) {
        EXPECT_EQ(rec::boxes()[i].type, types[i]);
        EXPECT_EQ(rec::boxes()[i].caption, caption);
        EXPECT_TRUE(rec::boxes()[i].owner_null);
    }
    // The two first-beta moves are still attempted on a clean system; the shell finds nothing.
    EXPECT_EQ(rec::out_bytes(),
              "Move: C:\\Users\\ana\\Documents\\Tivalde Beta\\Summit\\0.9\\0.9.4\\settings-1.json -> "
              "C:\\Users\\ana\\Documents\\Tivalde\\Summit Beta\\Settings\\0.9.4\\settings-1.json\n"
              "Move: C:\\Users\\ana\\Documents\\Tivalde Beta\\Summit\\0.9\\user-1.db -> "
              "C:\\Users\\ana\\Documents\\Tivalde\\Summit Beta\\Databases\\0.9\\user-1.db\n");
}

TEST(Session, ResolvesTheFourFoldersInOrderWithTheSameFlags) {
    rec::scope recording;
    script_folders();
    // OK gets past the welcome box so that the folders are resolved, and Cancel on the next
    // question stops the run there.
    answer({IDOK, IDCANCEL});
    run_session();
    std::vector<std::string> lookups;
    for (const std::string& e : rec::events())
        if (e.rfind("folder ", 0) == 0) lookups.push_back(e);
    EXPECT_EQ(lookups, (events{"folder FOLDERID_LocalAppData 0x5000", "folder FOLDERID_RoamingAppData 0x5000",
                               "folder FOLDERID_Documents 0x5000", "folder FOLDERID_ProgramFilesX86 0x5000"}));
    // Every path buffer handed out must be given back, even when the user cancels afterwards.
    EXPECT_EQ(rec::buffers_outstanding(), 0);
}

TEST(Session, CancelOnAnyQuestionEndsWithCodeOneBeforeAnyChange) {
    // The scripts cancel at the Lark, the Summit and the sound bank question in turn.
    const std::vector<std::vector<int>> scripts = {
        {IDOK, IDCANCEL}, {IDOK, IDYES, IDCANCEL}, {IDOK, IDNO, IDNO, IDCANCEL}};
    for (const auto& script : scripts) {
        rec::scope recording;
        script_folders();
        // Without an existing folder that is not marked empty, the third question would not appear
        // and the last script would have an answer left over.
        rec::the_script().attributes[D + u"Tivalde\\Common\\Sound Banks"] = FILE_ATTRIBUTE_DIRECTORY;
        rec::the_script().box_answers.assign(script.begin(), script.end());
        EXPECT_EQ(run_session(), 1);
        // Each script ends with its Cancel, so the number of answers is also the number of boxes.
        EXPECT_EQ(rec::boxes().size(), script.size()) << "no summary box";
        EXPECT_TRUE(rec::shell_calls().empty());
        EXPECT_EQ(rec::out_bytes(), "");
    }
}

// Asked to stop during the plan, the run ends without its summary and says why: in a last box
// where the user asked in the progress window, in one line on standard error after a signal.
TEST(Session, AStopDuringThePlanEndsWithoutASummaryAndSaysSo) {
    struct stop_case {
        const char* how;
        bool in_window;
        std::vector<std::u16string> boxes;
        std::string err;
    };
    const std::u16string stopped(expected::stopped_text);
    const stop_case cases[] = {
        {"in the progress window", true, {welcome, lark_question, summit_question, stopped}, ""},
        {"by a signal", false, {welcome, lark_question, summit_question}, utf8(stopped) + "\n"},
    };
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.how);
        rec::scope recording;
        script_folders();
        rec::the_script().stop_after_shell_call = 1;
        rec::the_script().stop_asked_in_window = c.in_window;
        answer({IDOK, IDNO, IDNO, IDOK});
        EXPECT_EQ(run_session(), 1);
        EXPECT_EQ(box_texts(), c.boxes);
        if (c.in_window) {
            EXPECT_EQ(rec::boxes().back().type, 0x40u);
            EXPECT_EQ(rec::boxes().back().caption, caption);
        }
        EXPECT_EQ(rec::shell_calls().size(), 1u) << "no step after the one in flight";
        EXPECT_EQ(rec::err_bytes(), c.err);
    }
}

TEST(Session, AFailedFolderIsReportedAndTheRunStillEndsWithItsSummary) {
    const char* names[] = {"FOLDERID_LocalAppData", "FOLDERID_RoamingAppData", "FOLDERID_Documents",
                           "FOLDERID_ProgramFilesX86"};
    for (const char* name : names) {
        rec::scope recording;
        script_folders();
        // Overrides one of the four good folders, so each round has exactly one failure and the
        // single error line can be compared whole.
        rec::the_script().folders[name] = {E_FAIL, {}};
        answer({IDOK, IDNO, IDNO, IDOK});
        EXPECT_EQ(run_session(), 0) << name;
        EXPECT_EQ(rec::err_bytes(),
                  std::string("Known path '") + name + "' could not be resolved, code -2147467259\n");
        EXPECT_EQ(rec::boxes().back().text, nothing_done);
    }
}

// One run of decide: the files present, the answers given in box order, and the boxes and flags
// expected. The two keep values are compared only when the outcome is proceed.
struct decision_case {
    const char* what;
    std::vector<std::u16string> installed;  // below ProgramFilesX86
    std::vector<int> answers;
    std::vector<std::u16string> boxes;
    decision_outcome outcome;
    bool keep_lark, keep_summit;
};

TEST(Decide, AnswersAndInstalledBetasSetTheFlags) {
    const std::u16string lark_exe = u"Kelvor\\Tivalde Lark Beta\\Tivalde.exe";
    const std::u16string summit_exe = u"Kelvor\\Tivalde Summit Beta\\Tivalde.exe";
    // An installed beta replaces its question with a warning, and its data is kept whatever the
    // answer: in the row "summit installed" the warning is answered with IDCANCEL, yet the run
    // proceeds with keep_summit true. The same IDCANCEL on a question, as in the last row,
    // cancels.
    const decision_case cases[] = {
        {"yes, no", {}, {IDYES, IDNO}, {lark_question, summit_question}, decision_outcome::proceed, true, false},
        {"no, yes", {}, {IDNO, IDYES}, {lark_question, summit_question}, decision_outcome::proceed, false, true},
        {"failed boxes count as no", {}, {0, 0}, {lark_question, summit_question}, decision_outcome::proceed, false, false},
        {"lark installed", {lark_exe}, {IDOK, IDNO}, {lark_warning, summit_question}, decision_outcome::proceed, true, false},
        {"summit installed", {summit_exe}, {IDNO, IDCANCEL}, {lark_question, summit_warning}, decision_outcome::proceed, false, true},
        {"both installed", {lark_exe, summit_exe}, {IDOK, IDOK}, {lark_warning, summit_warning}, decision_outcome::proceed, true, true},
        {"cancel on summit", {}, {IDYES, IDCANCEL}, {lark_question, summit_question}, decision_outcome::cancelled, true, false},
    };
    for (const decision_case& c : cases) {
        rec::scope recording;
        // Any attribute without the directory bit makes the path count as a file.
        for (const std::u16string& exe : c.installed) rec::the_script().attributes[P + exe] = FILE_ATTRIBUTE_ARCHIVE;
        rec::the_script().box_answers.assign(c.answers.begin(), c.answers.end());
        decision_flags flags;
        // Starts out true so that the check for false below proves decide clears the flag, rather
        // than leaving it as it was.
        flags.move_sound_banks = true;
        EXPECT_EQ(decide(P, D, flags), c.outcome) << c.what;
        EXPECT_EQ(box_texts(), c.boxes) << c.what;
        // After a cancel the flags are not compared, so callers should not rely on them.
        if (c.outcome == decision_outcome::proceed) {
            EXPECT_EQ(flags.keep_lark_data, c.keep_lark) << c.what;
            EXPECT_EQ(flags.keep_summit_data, c.keep_summit) << c.what;
            EXPECT_FALSE(flags.move_sound_banks) << c.what;
        }
        for (const rec::box_call& box : rec::boxes()) {
            const bool warning = box.text == lark_warning || box.text == summit_warning;
            EXPECT_EQ(box.type, warning ? 0x30u : 0x13u) << c.what;
        }
    }
}

TEST(Decide, InstalledBetaIsAFileNotAFolder) {
    rec::scope recording;
    // The path of the program exists but is a directory, so the beta is not taken as installed and
    // the ordinary Lark question appears instead of the warning.
    rec::the_script().attributes[P + u"Kelvor\\Tivalde Lark Beta\\Tivalde.exe"] = FILE_ATTRIBUTE_DIRECTORY;
    answer({IDNO, IDNO});
    decision_flags flags;
    decide(P, D, flags);
    EXPECT_EQ(box_texts(), (std::vector<std::u16string>{lark_question, summit_question}));
}

// Lists the recorded queries that mention a sound bank folder, in order. Box events are left out
// so that the wording of a question cannot be taken for a probe.
std::vector<std::string> sound_bank_probes() {
    std::vector<std::string> probes;
    for (const std::string& e : rec::events())
        if (e.rfind("box ", 0) != 0 && e.find("Sound Banks") != std::string::npos) probes.push_back(e);
    return probes;
}

TEST(Decide, SoundBankProbesStopAtTheFirstFolderWithContent) {
    const std::string d = utf8(D);
    {
        // Lark is the first folder probed and has content, so one attribute query and one
        // emptiness query settle the matter and the other four folders are never looked at.
        rec::scope recording;
        rec::the_script().attributes[D + u"Tivalde\\Lark\\Sound Banks"] = FILE_ATTRIBUTE_DIRECTORY;
        answer({IDNO, IDNO, IDYES});
        decision_flags flags;
        EXPECT_EQ(decide(P, D, flags), decision_outcome::proceed);
        EXPECT_TRUE(flags.move_sound_banks);
        EXPECT_EQ(box_texts().back(), sound_bank_question);
        EXPECT_EQ(rec::boxes().back().type, 0x13u);
        EXPECT_EQ(sound_bank_probes(), (events{"attrs " + d + "Tivalde\\Lark\\Sound Banks",
                                               "empty? " + d + "Tivalde\\Lark\\Sound Banks"}));
    }
    {
        // Lark is missing, Lark Beta is a file, Summit is an empty folder and Summit Beta is
        // missing, so the search goes on to Common, the last one. The emptiness query is made only
        // for the two paths that are folders.
        rec::scope recording;
        rec::the_script().attributes[D + u"Tivalde\\Common\\Sound Banks"] = FILE_ATTRIBUTE_DIRECTORY;
        rec::the_script().attributes[D + u"Tivalde\\Summit\\Sound Banks"] = FILE_ATTRIBUTE_DIRECTORY;
        rec::the_script().empty_folders[D + u"Tivalde\\Summit\\Sound Banks"] = 1;
        rec::the_script().attributes[D + u"Tivalde\\Lark Beta\\Sound Banks"] = FILE_ATTRIBUTE_ARCHIVE;
        answer({IDNO, IDNO, IDNO});
        decision_flags flags;
        decide(P, D, flags);
        // Content alone does not set the flag; the answer to the question must be yes.
        EXPECT_FALSE(flags.move_sound_banks);
        EXPECT_EQ(box_texts().back(), sound_bank_question);
        EXPECT_EQ(sound_bank_probes(), (events{
                                           "attrs " + d + "Tivalde\\Lark\\Sound Banks",
                                           "attrs " + d + "Tivalde\\Lark Beta\\Sound Banks",  // a file: missing
                                           "attrs " + d + "Tivalde\\Summit\\Sound Banks",
                                           "empty? " + d + "Tivalde\\Summit\\Sound Banks",
                                           "attrs " + d + "Tivalde\\Summit Beta\\Sound Banks",
                                           "attrs " + d + "Tivalde\\Common\\Sound Banks",
                                           "empty? " + d + "Tivalde\\Common\\Sound Banks",
                                       }));
    }
    {
        rec::scope recording;
        answer({IDNO, IDNO});
        decision_flags flags;
        decide(P, D, flags);
        EXPECT_EQ(rec::boxes().size(), 2u) << "no content, no third question";
        // One attribute query for each of the five folders, and no emptiness query because none
        // exists.
        EXPECT_EQ(sound_bank_probes().size(), 5u);
    }
}

TEST(Decide, UnresolvedFoldersRunNoProbe) {
    rec::scope recording;
    answer({IDNO, IDNO});
    decision_flags flags;
    EXPECT_EQ(decide(u"", u"", flags), decision_outcome::proceed);
    EXPECT_EQ(box_texts(), (std::vector<std::u16string>{lark_question, summit_question}));
    // An empty base path must not be joined with a relative one and queried, so apart from the
    // boxes nothing is recorded.
    EXPECT_EQ(rec::events_without({"box"}), events{});
}

TEST(Summary, EmptySetAndLinesInCodeUnitOrderOnce) {
    EXPECT_EQ(build_summary_text({}), nothing_done);
    // Six entries give five lines, as the repeated one appears once. Upper case sorts before lower
    // case by code unit, so "Sound" (S is 0x53) comes before "database" (d is 0x64).
    const summary_set lines = {u"Empty folders removed", u"First Summit Beta 0.9.4 data removed",
                               u"Empty database folders removed", u"Empty Sound Bank folders removed",
                               u"First Summit Beta 0.9.4 cache removed", u"Empty folders removed"};
    EXPECT_EQ(build_summary_text(lines),
              expected::summary_text({u"Empty Sound Bank folders removed", u"Empty database folders removed",
                                      u"Empty folders removed", u"First Summit Beta 0.9.4 cache removed",
                                      u"First Summit Beta 0.9.4 data removed"}));
}

}  // namespace
