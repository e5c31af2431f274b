// What FO_MOVE answers when it cannot move: a missing item, or a file where a folder should be,
// reads as "not found"; a failure to look at an item says what failed, never "not found", since
// the item may well be there.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/posix/kernel/syscalls.h"
#include "platform/win32_api.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace {

using posix::sys;

struct failed_move {
    const char* label;
    std::u16string source;  // below the sandbox's root
    sys fault_kind;         // with fault_error, the first call of this kind fails
    int fault_error;        // 0: no fault
    int code;
};

TEST(move_errors, each_failure_is_reported_with_its_own_code_and_nothing_moves) {
    const failed_move cases[] = {
        {"missing item", u"\\from\\missing.txt", sys::open, 0, ERROR_FILE_NOT_FOUND},
        {"below a file", u"\\from\\a file\\x.txt", sys::open, 0, ERROR_FILE_NOT_FOUND},
        {"through a file and up", u"\\from\\a file\\..\\x.txt", sys::open, 0, ERROR_FILE_NOT_FOUND},
        {"pattern in a missing folder", u"\\from\\missing\\*.txt", sys::open, 0, ERROR_FILE_NOT_FOUND},
        {"pattern in a file", u"\\from\\a file\\*.txt", sys::open, 0, ERROR_FILE_NOT_FOUND},
        {"pattern through a file and up", u"\\from\\a file\\..\\*.txt", sys::open, 0, ERROR_FILE_NOT_FOUND},
        {"item that cannot be looked at", u"\\from\\notes.txt", sys::lstat, EACCES, ERROR_ACCESS_DENIED},
        {"item whose disk fails", u"\\from\\notes.txt", sys::lstat, EIO, ERROR_GEN_FAILURE},
        {"folder that cannot be opened", u"\\from\\*.txt", sys::open, EACCES, ERROR_ACCESS_DENIED},
    };
    for (const failed_move& c : cases) {
        SCOPED_TRACE(c.label);
        sandbox box;
        write_file(box.root / "from" / "notes.txt", "notes");
        write_file(box.root / "from" / "a file", "a file");
        const std::vector<std::string> before = listing(box.root);
        if (c.fault_error) posix::fail_syscall(c.fault_kind, 1, c.fault_error);
        const shell_result r = shell_move(wide_path(box.root) + c.source, wide_path(box.root / "to"));
        posix::reset_syscall_faults();
        EXPECT_EQ(r.code, c.code);
        EXPECT_FALSE(r.aborted);
        EXPECT_EQ(listing(box.root), before);
    }
}

}  // namespace
