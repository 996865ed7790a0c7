// The text the download reads from servers: the decoded connection parameters and LIST answers.
#include <gtest/gtest.h>

#include "kvo/acquisition/connection_parameters.h"
#include "kvo/acquisition/ftp_listing.h"

namespace kvo {
namespace {

// The input has six ';'-separated pieces and the fields are filled from the first five in order.
// The piece after geslo therefore lands in vrata, and the number lands in root. The sixth piece is
// not checked.
TEST(ConnectionText, SplitsIntoTheFiveFields) {
    TFTPdata d = parseConnectionText("ftp.example;uporabnik;ge;slo;990;/root");
    EXPECT_EQ(d.streznik, "ftp.example");
    EXPECT_EQ(d.prijava, "uporabnik");
    EXPECT_EQ(d.geslo, "ge");  // ';' always separates, so a password cannot hold one
    EXPECT_EQ(d.vrata, "slo");
    EXPECT_EQ(d.root, "990");

    // Text with fewer than five pieces is still accepted, and the fields it does not reach stay
    // empty. Empty text likewise gives an empty streznik rather than an error.
    d = parseConnectionText("host;user");
    EXPECT_EQ(d.streznik, "host");
    EXPECT_EQ(d.prijava, "user");
    EXPECT_EQ(d.geslo, "");
    EXPECT_EQ(d.root, "");
    EXPECT_EQ(parseConnectionText("").streznik, "");
}

// Both CRLF and bare LF line ends are in the text.
TEST(FtpListing, UnixAndDosLines) {
    const std::string text =
        "total 12\r\n"
        "drwxr-xr-x    2 0        0            4096 Mar 05 14:07 12345678\r\n"
        "-rw-r--r--    1 ftp      ftp       1048593 Mar 05  2024 87654321A.zip\r\n"
        "-rw-r--r--    1 ftp      ftp             5 Mar 05 14:07 name with  blanks.zip\r\n"
        "lrwxrwxrwx    1 0        0               7 Mar 05 14:07 link.zip -> target\n"
        "03-05-24  02:07PM       <DIR>          99999999\r\n"
        "03-05-24  02:07PM              1048593 11111111A.zip\r\n"
        "\r\n"
        "garbage line\n";
    // The "total" line, the blank line and "garbage line" yield no entries. Double blanks inside a
    // name survive. A symlink keeps only the part before " -> ". DOS lines mark folders with
    // <DIR>, and Unix lines with a leading 'd'.
    const std::vector<FtpEntry> entries = parseFtpListing(text);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"12345678", true},  {"87654321A.zip", false}, {"name with  blanks.zip", false},
        {"link.zip", false}, {"99999999", true},       {"11111111A.zip", false},
    };
    // This is an ASSERT so the indexed loop below never reads past the parsed entries.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].first);
        EXPECT_EQ(entries[i].folder, expected[i].second) << entries[i].name;
    }
}

}  // namespace
}  // namespace kvo
