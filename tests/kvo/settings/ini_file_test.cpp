/*
 * Tests IniFile, which reads and writes an ini file through a FileSystem. Typed reads fall back to
 * a default, and writes reach the file at once unless auto-save is off. Each write re-reads the
 * file first, so lines changed meanwhile by another program are kept. The memory file system lets
 * tests set and inspect contents directly. A FaultFileSystem over the native one makes writes
 * fail, to check that the old file survives.
 */
#include "kvo/settings/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "xbase/error.h"
#include "xbase/io/fault_file_system.h"
#include "xbase/io/memory_file_system.h"
#include "xbase/io/process.h"

namespace kvo {
namespace {

using xbase::Date;

// Besides plain values, this file holds a non-numeric flag, a number with trailing letters, the
// stored empty date, an impossible date and an empty date, to exercise every fallback.
const std::string kCompany =
    "[Setup]\r\n"
    "Racn=0\r\n"
    "STRO=1\r\n"
    "knzr=yes\r\n"
    "PoslovnoLeto=2024\r\n"
    "Leto=24abc\r\n"
    "D_RACN=15.03.2024\r\n"
    "D_STRO=30.12.1899\r\n"
    "D_PTNL=99.99.2024\r\n"
    "D_KNZR=\r\n"
    "; kept as it is\r\n";

class IniFileTest : public ::testing::Test {
  protected:
    xbase::MemoryFileSystem fs;
    const std::filesystem::path path{"firma/kvoini.dbf"};
};

TEST_F(IniFileTest, TypedReadsGiveTheDefaultForAnythingElse) {
    fs.setContents(path, kCompany);
    const IniFile ini(fs, path);
    EXPECT_FALSE(ini.readBool("setup", "RACN", true));  // spelled in another case: same key
    EXPECT_TRUE(ini.readBool("SETUP", "stro", false));
    // "yes" is not a number, so whichever default is passed comes back.
    EXPECT_FALSE(ini.readBool("Setup", "KNZR", false));  // not a number: default
    EXPECT_TRUE(ini.readBool("Setup", "KNZR", true));
    EXPECT_TRUE(ini.readBool("Setup", "PTNL", true));  // missing: default
    EXPECT_EQ(ini.readInt("Setup", "PoslovnoLeto", 0), 2024);
    EXPECT_EQ(ini.readInt("Setup", "Leto", 7), 7);
    EXPECT_EQ(ini.readDate("Setup", "D_RACN"), Date::fromYmd(2024, 3, 15));
    // The stored empty-date text reads as an empty Date even when a default is given.
    EXPECT_EQ(ini.readDate("Setup", "D_STRO", Date::fromYmd(2000, 1, 1)), Date());
    EXPECT_EQ(ini.readDate("Setup", "D_PTNL"), Date());
    EXPECT_EQ(ini.readDate("Setup", "D_PTNL", Date::fromYmd(2000, 1, 1)),
              Date::fromYmd(2000, 1, 1));
    EXPECT_EQ(ini.readDate("Setup", "D_KNZR", Date::fromYmd(2000, 1, 1)),
              Date::fromYmd(2000, 1, 1));
    // Izvor is missing, so readString returns the default while read returns nullopt.
    EXPECT_EQ(ini.readString("Setup", "Izvor", "c:\\"), "c:\\");
    EXPECT_EQ(ini.read("Setup", "Izvor"), std::nullopt);
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndTheFirstWriteCreatesIt) {
    IniFile ini(fs, path);
    EXPECT_FALSE(ini.hasSection("Setup"));
    // The first write creates the file with a [Setup] section and CR LF line ends. Flags are
    // written as 1 or 0, an empty Date as the empty-date text, and a date as zero-padded day,
    // month and year.
    ini.writeString("Setup", "Izvor", "c:\\");
    ini.writeBool("Setup", "tirena", true);
    ini.writeInt("Setup", "RB_RACN", 0);
    ini.writeDate("Setup", "D_RACN", Date());
    ini.writeDate("Setup", "DatumZacetka", Date::fromYmd(2024, 1, 2));
    EXPECT_EQ(fs.contents(path),
              "[Setup]\r\nIzvor=c:\\\r\ntirena=1\r\nRB_RACN=0\r\nD_RACN=30.12.1899\r\n"
              "DatumZacetka=02.01.2024\r\n");
}

TEST_F(IniFileTest, WriteKeepsEveryOtherLineOfTheFile) {
    fs.setContents(path, kCompany);
    IniFile ini(fs, path);
    ini.writeBool("SETUP", "RACN", true);
    std::string expected = kCompany;
    expected.replace(expected.find("Racn=0"), 6, "Racn=1");
    EXPECT_EQ(fs.contents(path), expected);
}

TEST_F(IniFileTest, WriteKeepsChangesAnotherProgramMadeSinceTheRead) {
    fs.setContents(path, kCompany);
    IniFile ini(fs, path);
    // The file changes after the IniFile was opened. The write re-reads it first, so the new
    // [Setup1] section survives.
    fs.setContents(path, kCompany + "[Setup1]\r\nRR_VPR=AB\r\n");
    ini.writeInt("Setup", "RB_RACN", 2);
    EXPECT_EQ(ini.readString("Setup1", "RR_VPR"), "AB");
    EXPECT_NE(fs.contents(path).find("RR_VPR=AB"), std::string::npos);
}

TEST_F(IniFileTest, FileNameIsFoundCaseBlind) {
    // The file exists only under an upper-case name. Both the read and the write use that file
    // instead of creating a second one.
    fs.setContents("firma/KVOINI.DBF", kCompany);
    IniFile ini(fs, path);
    EXPECT_EQ(ini.readInt("Setup", "PoslovnoLeto", 0), 2024);
    ini.writeInt("Setup", "PoslovnoLeto", 2025);
    EXPECT_NE(fs.contents("firma/KVOINI.DBF").find("PoslovnoLeto=2025"), std::string::npos);
}

TEST_F(IniFileTest, DeferredWritesReachTheFileOnSave) {
    fs.setContents(path, kCompany);
    IniFile ini(fs, path);
    // With auto-save off, the write and the removal stay in memory until save, though reads
    // already see them.
    ini.setAutoSave(false);
    ini.writeString("Setup", "c_ID", "1,Maribor");
    ini.removeKey("Setup", "knzr");
    EXPECT_EQ(fs.contents(path), kCompany);
    EXPECT_EQ(ini.readString("Setup", "c_id"), "1,Maribor");
    ini.save();
    EXPECT_EQ(IniFile(fs, path).readString("Setup", "C_ID"), "1,Maribor");
    EXPECT_EQ(IniFile(fs, path).read("Setup", "knzr"), std::nullopt);
}

TEST_F(IniFileTest, UnstorableNameIsAnErrorNamingTheFile) {
    IniFile ini(fs, path);
    try {
        // A key containing "=" is refused. The error names the file, and no file is created.
        ini.writeString("Setup", "a=b", "1");
        FAIL() << "no error";
    } catch (const xbase::Error& e) {
        EXPECT_EQ(e.file(), path.string());
    }
    EXPECT_FALSE(fs.exists(path));
}

// Writes that fail or stop halfway leave the old file whole and no temporary file behind.
TEST(IniFileOnDisk, FailedWriteLeavesTheOldFileAndNoLeftovers) {
    // A folder in the build tree, named per process so parallel runs do not collide.
    const std::filesystem::path dir = std::filesystem::path(KVO_BINARY_DIR) / "test-tmp" /
                                      ("ini-file-" + std::to_string(xbase::process::id()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "kvoini.dbf";
    xbase::FaultFileSystem faults(xbase::FileSystem::native());
    {
        IniFile ini(faults, path);
        ini.writeString("Setup", "Izvor", "c:\\");
    }
    const auto before = IniFile(path).document().bytes();
    for (int shortWrite = 0; shortWrite < 2; ++shortWrite) {
        // The first pass makes the next write fail outright. The second cuts it short.
        shortWrite ? faults.shortWrite(1) : faults.failWrite(1);
        IniFile ini(faults, path);
        EXPECT_THROW(ini.writeString("Setup", "Izvor", "d:\\podatki\\"), xbase::Error);
        // Faults are cleared before the file is read back through the native file system.
        faults.reset();
        EXPECT_EQ(IniFile(path).document().bytes(), before);
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            files.push_back(entry.path().filename());
        // Only the settings file remains, so no temporary file is left behind.
        EXPECT_EQ(files, std::vector<std::filesystem::path>{"kvoini.dbf"});
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kvo
