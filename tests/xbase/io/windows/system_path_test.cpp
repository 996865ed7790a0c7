// The form the Windows file calls are given paths in: absolute, normalized and prefixed so that
// the 260-character limit does not apply.

#include "xbase/io/windows/system_path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace xbase {
namespace {

TEST(SystemPath, LocalAndUncPathsTakeTheLongForm) {
    const struct {
        const wchar_t* given;
        const wchar_t* system;
    } cases[] = {
        {LR"(C:\Books\TABLE.DBF)", LR"(\\?\C:\Books\TABLE.DBF)"},
        {L"C:/Books/./old/../TABLE.DBF", LR"(\\?\C:\Books\TABLE.DBF)"},
        {LR"(\\server\share\Books\TABLE.DBF)", LR"(\\?\UNC\server\share\Books\TABLE.DBF)"},
        {L"//server/share/Books/TABLE.DBF", LR"(\\?\UNC\server\share\Books\TABLE.DBF)"},
        {LR"(\\?\C:\Books\TABLE.DBF)", LR"(\\?\C:\Books\TABLE.DBF)"},
        {LR"(\\?\UNC\server\share\T.DBF)", LR"(\\?\UNC\server\share\T.DBF)"},
        {LR"(\\.\pipe\kvo)", LR"(\\.\pipe\kvo)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(systemPath(c.given), c.system) << std::filesystem::path(c.given).string();
}

TEST(SystemPath, RelativePathsStartFromTheCurrentFolder) {
    const std::wstring here = std::filesystem::current_path().wstring();
    // A relative path is joined to the current folder before the prefix is added.
    EXPECT_EQ(systemPath(L"data/T.DBF"), LR"(\\?\)" + here + LR"(\data\T.DBF)");
}

TEST(SystemPath, MessagesAreUtf8Text) {
    // The text for a system error code must be non-empty and must not end with a period.
    EXPECT_FALSE(systemMessage(ERROR_FILE_NOT_FOUND).empty());
    EXPECT_NE(systemMessage(ERROR_FILE_NOT_FOUND).back(), '.');
}

}  // namespace
}  // namespace xbase
