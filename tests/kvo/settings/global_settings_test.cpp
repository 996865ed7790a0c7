/*
 * Tests GlobalSettings, which are read from the program-wide KVO.dbf settings file through
 * IniFile, and FileRegistry, a small store of integer values kept in an ini file. Each test works
 * in its own scratch folder under the temp directory and removes it at the end.
 */
#include "kvo/settings/global_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kvo/settings/registry.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;

// Gives each test its own named folder, emptied and recreated, so runs start clean and tests do
// not share files.
fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("kvo-global-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(GlobalSettingsTest, ReadsEveryKeyAndKeepsDefaultsForBadNumbers) {
    const fs::path dir = scratch("read");
    std::ofstream(dir / "KVO.dbf", std::ios::binary)
        << "[SETUP]\r\nskupno=D:\\DATA\\\r\nUserdir=ABC24.P\r\nArhivGeslo=00AB\r\nKodSeme=17\r\n"
           "KodMnozitelj=x9\r\nKodPristevek=-3\r\nNajvecjiVnos=1024\r\nCaDatoteka=ca.pem\r\n"
           "Nadgradnja=https://example.org/kvo.txt\r\n";
    // The file is written as "KVO.dbf" but opened as "kvo.DBF", so the lookup must match the name
    // case-blind.
    const GlobalSettings s = GlobalSettings::load(IniFile(dir / "kvo.DBF"));
    EXPECT_EQ(s.skupno, "D:\\DATA\\");
    EXPECT_EQ(s.userdir, "ABC24.P");
    EXPECT_EQ(s.arhivGeslo, "00AB");
    EXPECT_EQ(s.kodSeme, 17);
    // "x9" is not a number, so the default 0 stays. The negative "-3" is accepted.
    EXPECT_EQ(s.kodMnozitelj, 0);
    EXPECT_EQ(s.kodPristevek, -3);
    EXPECT_EQ(s.najvecjiVnos, 1024u);
    EXPECT_EQ(s.caDatoteka, fs::path("ca.pem"));
    EXPECT_EQ(s.nadgradnja, "https://example.org/kvo.txt");
    // With no file, the largest allowed input keeps its default of 4 GiB.
    EXPECT_EQ(GlobalSettings::load(IniFile(dir / "missing.dbf")).najvecjiVnos, 4ull << 30);
    fs::remove_all(dir);
}

TEST(GlobalSettingsTest, StoresLastUsedAreaAndCompany) {
    const fs::path dir = scratch("store");
    IniFile file(dir / "KVO.dbf");
    // The folder starts empty, so this first write creates the file with both values.
    GlobalSettings::storeLastUsed(file, "D:\\A\\", "XYZ.O");
    const GlobalSettings s = GlobalSettings::load(IniFile(dir / "KVO.dbf"));
    EXPECT_EQ(s.skupno, "D:\\A\\");
    EXPECT_EQ(s.userdir, "XYZ.O");
    fs::remove_all(dir);
}

TEST(RegistryTest, FileRegistryRoundTripsAndIgnoresFailures) {
    const fs::path dir = scratch("registry");
    FileRegistry registry(dir / "sub" / "registry.ini");
    EXPECT_FALSE(registry.readInt("sc_top").has_value());
    registry.writeInt("sc_top", 120);
    // Keys are case-blind: SC_LEFT, once written, reads back under sc_left.
    registry.writeInt("SC_LEFT", -5);
    EXPECT_EQ(registry.readInt("sc_top"), 120);
    EXPECT_EQ(registry.readInt("sc_left"), -5);
    // This path runs through a file as if it were a folder, so nothing can be stored. writeInt
    // does not throw, and the read finds nothing.
    FileRegistry broken(dir / "sub" / "registry.ini" / "not-a-folder" / "x.ini");
    broken.writeInt("sc_top", 1);
    EXPECT_FALSE(broken.readInt("sc_top").has_value());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kvo
