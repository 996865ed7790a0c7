/*
 * Checks how names read from an archive become paths relative to the unpack folder, and which
 * names are refused. safeEntryPath returns an empty optional for a refused name; otherwise it
 * returns the normalised relative path and whether the entry is a directory. entryLogName gives
 * the upper-cased last path component that the log shows.
 */
#include "kvo/acquisition/entry_name.h"

#include <gtest/gtest.h>

namespace kvo {
namespace {

TEST(EntryName, AcceptedNamesAndWhereTheyLand) {
    struct Case {
        const char* name;
        const char* relative;
        bool directory;
    };
    // Backslashes become '/', and "." and empty components disappear. A trailing '/' marks a
    // directory and is dropped from the path. ".." counts only as a whole component, so "a..b.dbf"
    // passes. Non-ASCII bytes pass through unchanged.
    const Case cases[] = {
        {"PERS.DBF", "PERS.DBF", false},
        {"data/racn.dbf", "data/racn.dbf", false},
        {"data\\racn.dbf", "data/racn.dbf", false},
        {"./a//b.dbf", "a/b.dbf", false},
        {"sub/", "sub", true},
        {"a..b.dbf", "a..b.dbf", false},
        {"čšž.dbf", "čšž.dbf", false},
    };
    for (const Case& c : cases) {
        const auto got = safeEntryPath(c.name);
        ASSERT_TRUE(got.has_value()) << c.name;
        EXPECT_EQ(got->relative.generic_string(), c.relative) << c.name;
        EXPECT_EQ(got->directory, c.directory) << c.name;
    }
}

TEST(EntryName, RefusedNames) {
    // Refused names include empty, absolute with either slash, drive-letter forms, and any ".."
    // component, even one like "a/.." that would not leave the folder. Names that reduce to
    // nothing, a ':' anywhere, and control characters are refused too.
    for (const char* name : {"", "/etc/passwd", "\\windows\\x.dbf", "C:x.dbf", "c:\\x.dbf",
                             "../x.dbf", "a/../../x.dbf", "a\\..\\x.dbf", "..", "a/..", "./", "/",
                             "x.dbf:stream", "a\x01.dbf", "a\n.dbf"}) {
        EXPECT_FALSE(safeEntryPath(name).has_value()) << name;
    }
}

TEST(EntryName, LogNameIsTheUpperCasedFileName) {
    EXPECT_EQ(entryLogName("pers.dbf"), "PERS.DBF");
    EXPECT_EQ(entryLogName("data/Racn.dbf"), "RACN.DBF");
    EXPECT_EQ(entryLogName("data\\popa.dbf"), "POPA.DBF");
    // Only ASCII letters are upper-cased, so the multibyte first character stays as written.
    EXPECT_EQ(entryLogName("čaj.dbf"), "čAJ.DBF");
}

}  // namespace
}  // namespace kvo
