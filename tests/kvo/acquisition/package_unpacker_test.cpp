/*
 * Tests unpackPackage, which checks a password-protected ZIP package and extracts it into a
 * per-company folder under temp, and emptyUnpackFolder. Packages are written either by the
 * Info-ZIP tool or by writeZipWithLibzip. The unpacker runs against a ScriptedUi that records
 * run-log lines, messages and event pumping, and the tests then list what is on disk. Every
 * failure case checks one all-or-nothing rule through expectDamagedAndNothingUnpacked.
 */
#include "kvo/acquisition/package_unpacker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvo/ui/scripted_ui.h"
#include "zip_fixtures.h"

namespace kvo {
namespace {

using test::listFiles;
using test::readFile;
using test::writeFile;
using test::ZipItem;

const std::string kPassword = "test-Geslo-17čž";  // the tests' own, not the program's

// Byte i is seed plus i*7 mod 251, wrapped as char, so seed 'p' gives 'p', 'p'+7, 'p'+14 and so
// on; the content changes from byte to byte instead of repeating one value.
std::string bytes(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(seed + static_cast<char>(i * 7 % 251));
    return s;
}

class PackageUnpackerTest : public ::testing::Test {
  protected:
    std::filesystem::path zip() const { return tmp_.path() / "PKG.ZIP"; }
    // The damage checks also list this folder's parent, so staging files or escaped entries left
    // beside FIRMA._P would fail them.
    std::filesystem::path unpack() const { return tmp_.path() / "temp" / "FIRMA._P"; }

    // An Info-ZIP package of two tables with the traditional encryption.
    void writeInfoZipPackage(bool store) {
        const auto src = tmp_.path() / "src";
        std::filesystem::create_directories(src);
        writeFile(src / "PERS.DBF", pers_);
        writeFile(src / "popa.dbf", popa_);
        // store selects stored entries (zip -0) instead of deflated ones. The names keep their
        // mixed case: the run log upper-cases them, but outcome.entries and the files on disk keep
        // it.
        test::writeZipWithInfoZip(zip(), src, {"PERS.DBF", "popa.dbf"}, kPassword, store);
    }

    UnpackOutcome run(const std::string& password = kPassword, ArchiveLimits limits = {}) {
        return unpackPackage(zip(), unpack(), password, ui_, limits);
    }

    void expectDamagedAndNothingUnpacked(const UnpackOutcome& outcome) {
        EXPECT_FALSE(outcome.unpacked);
        EXPECT_FALSE(outcome.damage.empty());
        EXPECT_EQ(ui_.messages(), std::vector<std::string>{kArchiveDamagedMessage});
        // A damaged package never reaches extraction, so neither the extraction line nor any entry
        // name is logged.
        EXPECT_EQ(ui_.runLog(), std::vector<std::string>{"Kontrola zapisa..."});
        EXPECT_EQ(listFiles(unpack()), std::vector<std::string>{});
        // Nothing left beside the unpack folder either (staging removed, no escaped entry).
        EXPECT_EQ(listFiles(unpack().parent_path()), std::vector<std::string>{});
    }

    test::TempDir tmp_;
    ScriptedUi ui_;
    std::string pers_ = bytes(70000, 'p');
    std::string popa_ = std::string(5000, 'x') + bytes(3000, 'o');
};

TEST_F(PackageUnpackerTest, InfoZipTraditionalEncryptionUnpacksWithTheRunLog) {
    for (const bool store : {false, true}) {
        SCOPED_TRACE(store ? "stored" : "deflated");
        // Reset on each pass, because the ScriptedUi accumulates calls across runs.
        ui_ = ScriptedUi();
        writeInfoZipPackage(store);
        const UnpackOutcome outcome = run();
        ASSERT_TRUE(outcome.unpacked) << outcome.damage;
        // Order: the check line, the extraction line, each entry name upper-cased in archive
        // order, then the two closing lines.
        EXPECT_EQ(ui_.runLog(),
                  (std::vector<std::string>{
                      "Kontrola zapisa...", "Razširjanje podatkov...", "PERS.DBF", "POPA.DBF",
                      "Podatki so prebrani iz arhiva.", "Obdelava podatkov..."}));
        EXPECT_TRUE(ui_.messages().empty());
        EXPECT_EQ(outcome.entries, (std::vector<std::string>{"PERS.DBF", "popa.dbf"}));
        EXPECT_EQ(readFile(unpack() / "PERS.DBF"), pers_);
        EXPECT_EQ(readFile(unpack() / "popa.dbf"), popa_);
        EXPECT_EQ(listFiles(unpack().parent_path()),
                  (std::vector<std::string>{"FIRMA._P/PERS.DBF", "FIRMA._P/popa.dbf"}));
        EXPECT_GT(ui_.processEventsCount(), 0u);
    }
}

TEST_F(PackageUnpackerTest, AesEntriesAndPlainEntriesUnpack) {
    // Item fields as used here are name, content, stored instead of deflated, encrypted, and a
    // mode. data/racn.dbf must create its folder, and the unencrypted readme.txt must unpack
    // beside the encrypted entries.
    test::writeZipWithLibzip(zip(),
                             {{"PERS.DBF", pers_, false, true, {}},
                              {"data/racn.dbf", popa_, true, true, {}},
                              {"readme.txt", "plain", false, false, {}}},
                             kPassword);
    const UnpackOutcome outcome = run();
    ASSERT_TRUE(outcome.unpacked) << outcome.damage;
    EXPECT_EQ(readFile(unpack() / "PERS.DBF"), pers_);
    EXPECT_EQ(readFile(unpack() / "data" / "racn.dbf"), popa_);
    // Index 3 is the second entry, after the check, extraction and PERS.DBF lines; it is shown
    // upper-cased and without its data/ folder.
    EXPECT_EQ(ui_.runLog().at(3), "RACN.DBF");
}

TEST_F(PackageUnpackerTest, WrongPasswordUnpacksNothing) {
    writeInfoZipPackage(false);
    expectDamagedAndNothingUnpacked(run("wrong"));
    ui_ = ScriptedUi();
    test::writeZipWithLibzip(zip(), {{"PERS.DBF", pers_, false, true, {}}}, kPassword);
    expectDamagedAndNothingUnpacked(run("wrong"));
}

// One byte of the second entry's stored bytes is changed: the first entry, good by itself,
// must not be unpacked either.
TEST_F(PackageUnpackerTest, DamagedSecondEntryUnpacksNothing) {
    struct Case {
        const char* label;
        bool infoZip;
        bool store;
        bool aes;
    };
    for (const Case c :
         {Case{"traditional deflated", true, false, false},
          Case{"traditional stored", true, true, false}, Case{"AES deflated", false, false, true},
          Case{"plain stored", false, true, false}, Case{"plain deflated", false, false, false}}) {
        SCOPED_TRACE(c.label);
        ui_ = ScriptedUi();
        if (c.infoZip)
            writeInfoZipPackage(c.store);
        else
            test::writeZipWithLibzip(
                zip(),
                {{"PERS.DBF", pers_, c.store, c.aes, {}}, {"popa.dbf", popa_, c.store, c.aes, {}}},
                kPassword);
        std::string z = readFile(zip());
        const test::EntryBytes where = test::findEntryBytes(z, "popa.dbf");
        // findEntryBytes locates popa.dbf's stored data. XOR with 0x5A flips bits of its middle
        // byte, while the first entry stays intact.
        z[where.offset + where.length / 2] ^= 0x5A;
        writeFile(zip(), z);
        const UnpackOutcome outcome = run();
        expectDamagedAndNothingUnpacked(outcome);
        EXPECT_NE(outcome.damage.find("popa.dbf"), std::string::npos) << outcome.damage;
    }
}

TEST_F(PackageUnpackerTest, RefusedEntriesMakeTheArchiveDamaged) {
    struct Case {
        const char* reason;
        ZipItem item;
    };
    // The reasons are: names that climb out with .. under either separator, absolute or drive
    // paths, and a symbolic link (mode 0120777 is the Unix link type with all permissions). The
    // rest are a duplicate of PERS.DBF differing only in case, a path that uses PERS.DBF as a
    // folder, and an oversized entry.
    const Case cases[] = {
        {"refused name", {"../escaped.dbf", "x", false, false, {}}},
        {"refused name", {"a/../../escaped.dbf", "x", false, false, {}}},
        {"refused name", {"a\\..\\..\\escaped.dbf", "x", false, false, {}}},
        {"refused name", {"/tmp/escaped.dbf", "x", false, false, {}}},
        {"refused name", {"C:/escaped.dbf", "x", false, false, {}}},
        {"a link", {"link.dbf", "/etc/passwd", false, false, 0120777}},
        {"a second entry", {"pers.dbf", "again", false, false, {}}},
        {"a second entry", {"PERS.DBF/x.dbf", "x", false, false, {}}},
        {"above the limit", {"big.dbf", std::string(2000, 'b'), false, false, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.name);
        ui_ = ScriptedUi();
        test::writeZipWithLibzip(zip(), {{"PERS.DBF", "first", false, false, {}}, c.item});
        // Because the good PERS.DBF comes first, each refusal must cancel it too. The 1000-byte
        // limit makes the 2000-byte big.dbf too large.
        const UnpackOutcome outcome = run(kPassword, ArchiveLimits{1000});
        expectDamagedAndNothingUnpacked(outcome);
        EXPECT_NE(outcome.damage.find(c.reason), std::string::npos) << outcome.damage;
        EXPECT_FALSE(std::filesystem::exists(tmp_.path() / "escaped.dbf"));
    }
}

TEST_F(PackageUnpackerTest, NotAZipFileIsDamaged) {
    for (const std::string& content :
         {std::string(), std::string("PK\x03\x04 broken", 11), bytes(4096, 'z')}) {
        ui_ = ScriptedUi();
        writeFile(zip(), content);
        expectDamagedAndNothingUnpacked(run());
    }
}

// Loose files already in the unpack folder, an index file included, are deleted, while subfolders
// and their contents are kept.
TEST_F(PackageUnpackerTest, OldFilesGoFoldersStay) {
    std::filesystem::create_directories(unpack() / "keep");
    writeFile(unpack() / "old.dbf", "old");
    writeFile(unpack() / "PERS.NSX", "index");
    writeFile(unpack() / "keep" / "inner.txt", "inner");
    writeInfoZipPackage(false);
    ASSERT_TRUE(run().unpacked);
    EXPECT_EQ(listFiles(unpack()),
              (std::vector<std::string>{"PERS.DBF", "keep/inner.txt", "popa.dbf"}));
}

TEST_F(PackageUnpackerTest, EmptyUnpackFolderCreatesMissingParents) {
    const auto deep = tmp_.path() / "a" / "b" / "c";
    emptyUnpackFolder(deep);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
}

}  // namespace
}  // namespace kvo
