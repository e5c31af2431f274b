/*
 * Checks what recycle_item and move_item hand to the shell and how they turn its answer into a
 * bool. The recording platform keeps each call with its path lists, flags and null pointers, and
 * replies with scripted results.
 */
#include <gtest/gtest.h>

#include "fileops/shell_ops.h"
#include "tests/support/recording_platform.h"

namespace {

// The shell reads a list of paths: one null ends the path and a second ends the list. Without the
// second it would read on past the path, so both are part of the comparison.
std::u16string list_of(const std::u16string& path) { return path + u'\0' + u'\0'; }

TEST(RecycleItem, HandsTheShellOnePathToDeleteWithUndo) {
    rec::scope recording;
    EXPECT_TRUE(recycle_item(u"C:\\Users\\ana\\Documents\\Tivalde\\Lark Beta\\Database"));
    ASSERT_EQ(rec::shell_calls().size(), 1u);
    const rec::shell_call& call = rec::shell_calls()[0];
    EXPECT_EQ(call.wFunc, FO_DELETE);
    EXPECT_EQ(call.from, list_of(u"C:\\Users\\ana\\Documents\\Tivalde\\Lark Beta\\Database"));
    EXPECT_TRUE(call.to_null);
    EXPECT_EQ(call.fFlags, 0x4054);
    EXPECT_TRUE(call.owner_null);
    EXPECT_TRUE(call.title_null);
    EXPECT_TRUE(call.mappings_null);
}

TEST(MoveItem, HandsTheShellSourceAndTargetNeverSwapped) {
    rec::scope recording;
    EXPECT_TRUE(move_item(u"C:\\D\\Lark\\Sound Banks\\*.*", u"C:\\D\\Sound Banks"));
    ASSERT_EQ(rec::shell_calls().size(), 1u);
    const rec::shell_call& call = rec::shell_calls()[0];
    EXPECT_EQ(call.wFunc, FO_MOVE);
    // The wildcard reaches the shell unexpanded, so the shell itself picks out the folder's
    // contents.
    EXPECT_EQ(call.from, list_of(u"C:\\D\\Lark\\Sound Banks\\*.*"));
    EXPECT_FALSE(call.to_null);
    EXPECT_EQ(call.to, list_of(u"C:\\D\\Sound Banks"));
    EXPECT_EQ(call.fFlags, 0x5280);
    EXPECT_FALSE(call.title_null);
    EXPECT_EQ(call.title, u"Moving contents");
    EXPECT_TRUE(call.owner_null);
    EXPECT_TRUE(call.mappings_null);
}

TEST(ShellOperations, OnlyZeroWithoutAbortIsSuccess) {
    struct answer_case {
        int result;
        bool aborted;
        bool success;
    };
    // A zero result with the abort flag set is still a failure, and so is a nonzero result without
    // it.
    const answer_case cases[] = {
        {0, false, true}, {0, true, false}, {1223, true, false}, {2, false, false}, {0x75, false, false},
    };
    for (const answer_case& c : cases) {
        rec::scope recording;
        // Answers are keyed by call number from 1: the recycle is call 1 and the move call 2.
        rec::the_script().shell_answers[1] = {c.result, c.aborted};
        rec::the_script().shell_answers[2] = {c.result, c.aborted};
        EXPECT_EQ(recycle_item(u"C:\\x"), c.success) << c.result << " " << c.aborted;
        EXPECT_EQ(move_item(u"C:\\x", u"C:\\y"), c.success) << c.result << " " << c.aborted;
    }
}

TEST(ShellOperations, LongPathsReachTheShellUnchanged) {
    rec::scope recording;
    // At 303 characters this exceeds the classic MAX_PATH of 260, so a fixed buffer of that size
    // would cut it.
    const std::u16string long_path = u"C:\\" + std::u16string(300, u'p');
    recycle_item(long_path);
    move_item(long_path, long_path + u"2");
    ASSERT_EQ(rec::shell_calls().size(), 2u);
    EXPECT_EQ(rec::shell_calls()[0].from, list_of(long_path));
    EXPECT_EQ(rec::shell_calls()[1].from, list_of(long_path));
    EXPECT_EQ(rec::shell_calls()[1].to, list_of(long_path + u"2"));
}

}  // namespace
