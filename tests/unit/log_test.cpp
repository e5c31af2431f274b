/*
 * Checks two helpers: one that narrows UTF-16 text to single bytes, and one that builds an output
 * line piece by piece. The narrowing test is a plain table with no shared state. The line tests
 * open a recording scope first and then compare the bytes that reached the output and error
 * streams.
 */
#include <gtest/gtest.h>

#include "log/echo_nospace.h"
#include "log/to_narrow.h"
#include "tests/support/recording_platform.h"

namespace {

struct narrow_case {
    std::u16string wide;
    std::string narrow;
};

TEST(ToNarrow, OneBytePerCodeUnit) {
    const narrow_case cases[] = {
        {u"Lark Beta\\Database", "Lark Beta\\Database"},
        {u"caf\u00E9", "caf\xE9"},                  // Latin-1 keeps its byte
        {u"\u00FF", "\xFF"},                        // the last unit that narrows
        {u"\u0100", "?"},                           // the first that does not
        {u"\u0141\u00F3d\u017A", "?\xF3" "d?"},     // Polish: two narrow, two do not
        {u"\U0001F3B5", "??"},                      // a surrogate pair is two units
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {u"", ""},
    };
    for (const narrow_case& c : cases) {
        const std::string got = to_narrow(c.wide);
        EXPECT_EQ(got, c.narrow) << utf8(c.wide);
        EXPECT_EQ(got.size(), c.wide.size());
    }
}

TEST(EchoNospace, PiecesFollowEachOtherAndTheLineEndsAtScopeExit) {
    rec::scope recording;
    {
        // The inner block ends the line object's life, and that adds the newline; the first check
        // has to run while it still exists.
        echo_nospace line;
        line << "Move: " << std::u16string(u"C:\\a") << " -> " << u"C:\\b";
        EXPECT_EQ(rec::out_bytes(), "Move: C:\\a -> C:\\b") << "flushed only at the end";
    }
    EXPECT_EQ(rec::out_bytes(), "Move: C:\\a -> C:\\b\n");
    EXPECT_EQ(rec::err_bytes(), "");
}

TEST(EchoNospace, ErrorStreamAndSignedNumbers) {
    rec::scope recording;
    // The temporary dies with this statement, so the newline is there for the checks. Printed
    // unsigned, the first number would read 2147500037.
    echo_error_line() << "code " << static_cast<std::int32_t>(-2147467259) << " " << 0 << " " << 42;
    EXPECT_EQ(rec::err_bytes(), "code -2147467259 0 42\n");
    EXPECT_EQ(rec::out_bytes(), "");
}

}  // namespace
