/*
 * Checks version comparison, the two-line version text, the upgrade offer and removal of the
 * upgrade marker. checkForUpgrade is driven through an injected fetch function, so the tests can
 * see the address asked for and simulate a failed fetch. fetchVersionInfo is tried against
 * addresses that cannot answer.
 */
#include "kvo/startup/upgrade_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kvo {
namespace {

namespace fs = std::filesystem;

TEST(UpgradeCheckTest, VersionsCompareNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Parts compare as numbers, so 1.10 beats 1.9. Missing parts count as zero (2.0 equals 2) and
    // leading zeros are ignored. Letters trailing a number do not count (1.2b equals 1.2).
    const Case cases[] = {
        {"1.10", "1.9", 1}, {"1.9", "1.10", -1}, {"2.0", "2", 0},
        {"2.0.1", "2", 1},  {"0.1.0", "0.1", 0}, {"10.0", "9.99.99", 1},
        {"1.2b", "1.2", 0}, {"1.02", "1.2", 0},  {"3.1.4", "3.1.5", -1},
    };
    for (const Case& c : cases) {
        const int result = compareVersions(c.a, c.b);
        // Only the sign of the result is checked, so any positive or negative value is folded to 1
        // or -1 first.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(UpgradeCheckTest, VersionInformationIsTwoLinesWithAWebAddress) {
    // Blank lines and surrounding spaces are dropped. The first remaining line is the version and
    // the next is the address.
    const auto info = parseVersionInfo("\r\n 2.4.1 \r\nhttps://example.org/kvo/prenos\r\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, "2.4.1");
    EXPECT_EQ(info->downloadUrl, "https://example.org/kvo/prenos");
    // The scheme is matched without regard to case.
    EXPECT_TRUE(parseVersionInfo("3\nHTTP://example.org/x"));
    // Only a page for the browser: never a file or a program to run.
    for (const char* bad : {"2.0\nfile:///tmp/setup.exe", "2.0\n\\\\server\\setup.exe",
                            "2.0\nhttps://a b", "verzija\nhttps://example.org", "2.0", ""}) {
        // The rejects cover a file scheme, a UNC path, a space inside the address, a first line
        // that is no version, a missing address and empty input.
        EXPECT_FALSE(parseVersionInfo(bad)) << bad;
    }
}

TEST(UpgradeCheckTest, OnlyANewerVersionIsOffered) {
    std::string asked;
    const VersionFetch fetch = [&asked](const std::string& url) -> std::optional<std::string> {
        asked = url;
        return "0.2.0\nhttps://example.org/kvo\n";
    };
    // The address is trimmed before it is fetched, as asked shows.
    const auto offer = checkForUpgrade(" https://example.org/kvo.txt ", "0.1.0", fetch);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "0.2.0");
    EXPECT_EQ(asked, "https://example.org/kvo.txt");
    // 0.2 equals 0.2.0, and 0.10.0 is newer than 0.2.0, so neither gets an offer; only a strictly
    // newer version does.
    EXPECT_FALSE(checkForUpgrade("https://example.org/kvo.txt", "0.2", fetch));
    EXPECT_FALSE(checkForUpgrade("https://example.org/kvo.txt", "0.10.0", fetch));

    asked.clear();
    EXPECT_FALSE(checkForUpgrade("", "0.1.0", fetch));
    EXPECT_TRUE(asked.empty());  // no address: no check at all
    const VersionFetch failing = [](const std::string&) -> std::optional<std::string> {
        return std::nullopt;
    };
    // A fetch that yields nothing gives no offer rather than an error.
    EXPECT_FALSE(checkForUpgrade("https://example.org/kvo.txt", "0.1.0", failing));
}

TEST(UpgradeCheckTest, AFailedFetchIsNothingNew) {
    // Nothing listens on port 9 of this machine; the check must answer, not throw.
    EXPECT_FALSE(fetchVersionInfo("http://127.0.0.1:9/kvo.txt", {}));
    // An ftp address also yields nothing.
    EXPECT_FALSE(fetchVersionInfo("ftp://127.0.0.1/kvo.txt", {}));
}

TEST(UpgradeCheckTest, PreparingRemovesTheUpgradeMarker) {
    const fs::path dir = fs::temp_directory_path() / "kvo-upgrade-test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "UPGRADE.TXT") << "x";
    std::ofstream(dir / "KVO.dbf") << "[Setup]\n";
    // Only UPGRADE.TXT is removed; the settings file beside it must survive.
    prepareUpgrade(dir);
    EXPECT_FALSE(fs::exists(dir / "UPGRADE.TXT"));
    EXPECT_TRUE(fs::exists(dir / "KVO.dbf"));
    prepareUpgrade(dir);  // nothing to remove is fine
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kvo
