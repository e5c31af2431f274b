/*
 * Checks how a known folder's path is handed to the caller, using scripted answers in place of the
 * system's. A success must give a path that ends in one separator, a failure an empty path and one
 * line on the error stream. Both tests start with old text in the path and count the system's
 * buffers afterwards, so neither stale results nor leaks pass.
 */
#include <gtest/gtest.h>

#include "paths/known_folder.h"
#include "tests/support/recording_platform.h"

namespace {

struct resolve_case {
    std::u16string returned;
    std::u16string expected;
};

TEST(ResolveKnownFolder, AppendsOneSeparatorUnlessOneEndsThePath) {
    const resolve_case cases[] = {
        {u"C:\\Users\\ana\\Documents", u"C:\\Users\\ana\\Documents\\"},
        {u"C:\\", u"C:\\"},
        {u"/home/ana/", u"/home/ana/"},
        {u"", u""},  // an empty answer stays empty: no separator alone
    };
    for (const resolve_case& c : cases) {
        rec::scope recording;
        rec::the_script().folders["FOLDERID_Documents"] = {S_OK, c.returned};
        // Old text shows that the result is assigned, not appended; in the empty row it would
        // otherwise survive.
        std::u16string path = u"left over";
        EXPECT_TRUE(resolve_known_folder(FOLDERID_Documents, 0x5000, path, u"FOLDERID_Documents"));
        EXPECT_EQ(path, c.expected);
        // The exact list demands one query with the flags passed through, then one release of the
        // returned buffer.
        EXPECT_EQ(rec::events(), (std::vector<std::string>{"folder FOLDERID_Documents 0x5000", "free"}));
        EXPECT_EQ(rec::buffers_outstanding(), 0);
        EXPECT_EQ(rec::err_bytes(), "");
    }
}

TEST(ResolveKnownFolder, FailureEmptiesThePathAndWritesOneErrorLine) {
    struct failure_case {
        HRESULT code;
        std::string line;
    };
    // The code is printed as a signed 32-bit number: 0x80070057 is 2147942487, and less 4294967296
    // that is -2147024809.
    const failure_case cases[] = {
        {E_FAIL, "Known path 'FOLDERID_Documents' could not be resolved, code -2147467259\n"},
        {static_cast<HRESULT>(0x80070057),
         "Known path 'FOLDERID_Documents' could not be resolved, code -2147024809\n"},
    };
    for (const failure_case& c : cases) {
        rec::scope recording;
        rec::the_script().folders["FOLDERID_Documents"] = {c.code, {}};
        std::u16string path = u"C:\\stale\\";
        EXPECT_FALSE(resolve_known_folder(FOLDERID_Documents, 0x5000, path, u"FOLDERID_Documents"));
        EXPECT_EQ(path, u"");
        EXPECT_EQ(rec::err_bytes(), c.line);
        EXPECT_EQ(rec::out_bytes(), "");
        EXPECT_EQ(rec::buffers_outstanding(), 0);
    }
}

}  // namespace
