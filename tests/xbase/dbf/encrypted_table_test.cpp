// Password-protected (SIx encrypted) tables: the register written and encrypted by an
// independent engine reads exactly with its password, is refused without one, reads as other
// bytes with a wrong one, and records written with the password go back enciphered so that the
// other engine reads them.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "fixture_bytes.h"
#include "xbase/dbf/dbf_table.h"
#include "xbase/error.h"
#include "xbase/io/bytes.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

using dbf_test::fixture;
using dbf_test::hex;

constexpr const char* kPassword = "Reg!ster-2026";

class EncryptedTableTest : public ::testing::Test {
  protected:
    EncryptedTableTest()
        : original(fixture("encrypted/TIRENA.DBF")),
          manifest(nlohmann::json::parse(fixture("encrypted/TIRENA.json"))) {
        fs.setContents("TIRENA.DBF", original);
    }
    DbfOptions options(OpenMode mode, std::string password = kPassword) {
        DbfOptions o;
        o.fileSystem = &fs;
        o.mode = mode;
        o.family = LockFamily::Nsx;
        o.codePage = CodePage::Cp1250;
        o.password = std::move(password);
        return o;
    }
    // The stored bytes of record `recno` (1-based) in `file`.
    static std::string recordOf(const std::string& file, std::uint32_t recno) {
        const std::size_t hl = bytes::getLe(file, 8, 2), rl = bytes::getLe(file, 10, 2);
        return file.substr(hl + (recno - 1) * rl, rl);
    }
    std::string storedRecord(std::uint32_t recno) const {
        return recordOf(fs.contents("TIRENA.DBF"), recno);
    }
    // All records as the other engine stored them.
    std::string originalRecords() const {
        const std::size_t hl = bytes::getLe(original, 8, 2), rl = bytes::getLe(original, 10, 2);
        return original.substr(hl, 300 * rl);
    }

    MemoryFileSystem fs;
    std::string original;
    nlohmann::json manifest;
};

TEST_F(EncryptedTableTest, EveryRecordOfTheRegisterReadsExactlyWithItsPassword) {
    // Only the first eight bytes of a password count.
    for (const char* password : {kPassword, "Reg!ster"}) {
        SCOPED_TRACE(password);
        auto table = DbfTable::open("TIRENA.DBF", options(OpenMode::ReadOnly, password));
        EXPECT_EQ(table->header().version(), 0x06);
        ASSERT_EQ(table->recordCount(), manifest["records"].size());
        table->goTop();
        for (const auto& r : manifest["records"]) {
            ASSERT_FALSE(table->eof());
            ASSERT_EQ(table->recno(), r["recno"].get<std::uint32_t>());
            EXPECT_FALSE(table->deleted()) << "record " << table->recno();
            for (int i = 1; i <= table->fieldCount(); ++i) {
                EXPECT_EQ(hex(table->getRaw(i)), r[table->fieldName(i)].get<std::string>())
                    << "record " << table->recno() << " field " << table->fieldName(i);
            }
            table->skip();
        }
        EXPECT_TRUE(table->eof());
    }
}

TEST_F(EncryptedTableTest, WithoutPasswordItIsRefusedAndAWrongOneReadsOtherBytes) {
    try {
        DbfTable::open("TIRENA.DBF", options(OpenMode::ReadOnly, ""));
        ADD_FAILURE() << "opened an encrypted table without a password";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("TIRENA.DBF"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("encrypted"), std::string::npos) << e.what();
    }
    // The cipher has no check value: a wrong password is not an error, only other bytes.
    auto table = DbfTable::open("TIRENA.DBF", options(OpenMode::ReadOnly, "Register"));
    const int davstev = table->fieldPos("DAVSTEV");
    int same = 0;
    for (const auto& r : manifest["records"]) {
        table->go(r["recno"].get<std::uint32_t>());
        same += hex(table->getRaw(davstev)) == r["DAVSTEV"].get<std::string>() ? 1 : 0;
    }
    EXPECT_EQ(same, 0);
}

TEST_F(EncryptedTableTest, WritesWithThePasswordStayEncryptedAndReadBack) {
    // Shared use writes each record at once; exclusive use gathers appends.
    for (const OpenMode mode : {OpenMode::ReadWrite, OpenMode::Exclusive}) {
        SCOPED_TRACE(mode == OpenMode::Exclusive ? "exclusive" : "shared");
        fs.setContents("TIRENA.DBF", original);
        {
            auto table = DbfTable::open("TIRENA.DBF", options(mode));
            const int naziv = table->fieldPos("NAZIV");
            table->go(5);
            table->setText(naziv, "PREIMENOVANO PODJETJE");
            table->commit();
            table->go(7);
            table->deleteRecord();
            table->append();
            table->setText(table->fieldPos("DAVSTEV"), "99999999");
            table->setText(naziv, "NOVO PODJETJE");
            table->commit();
            table->close();
        }
        // Every record is stored enciphered with its status letter; no new text shows plain.
        const std::string file = fs.contents("TIRENA.DBF");
        EXPECT_EQ(file.find("PODJETJE"), std::string::npos);
        EXPECT_EQ(file.find("99999999"), std::string::npos);
        EXPECT_EQ(storedRecord(5)[0], 'E');
        EXPECT_EQ(storedRecord(7)[0], 'D');
        EXPECT_EQ(storedRecord(301)[0], 'E');
        EXPECT_EQ(storedRecord(6), recordOf(original, 6));

        auto table = DbfTable::open("TIRENA.DBF", options(OpenMode::ReadOnly));
        ASSERT_EQ(table->recordCount(), 301u);
        table->setShowDeleted(true);
        table->go(5);
        EXPECT_EQ(table->getText(table->fieldPos("NAZIV")), "PREIMENOVANO PODJETJE");
        EXPECT_FALSE(table->deleted());
        table->go(7);
        EXPECT_TRUE(table->deleted());
        EXPECT_EQ(hex(table->getRaw(table->fieldPos("DAVSTEV"))),
                  manifest["records"][6]["DAVSTEV"].get<std::string>());
        table->go(301);
        EXPECT_EQ(table->getText(table->fieldPos("DAVSTEV")), "99999999");
        EXPECT_EQ(table->getText(table->fieldPos("NAZIV")), "NOVO PODJETJE");
    }
}

TEST_F(EncryptedTableTest, ARecordWrittenBackUnchangedHasTheOtherEnginesBytes) {
    {
        auto table = DbfTable::open("TIRENA.DBF", options(OpenMode::Exclusive));
        const int naziv = table->fieldPos("NAZIV");
        table->go(12);
        const std::string name = table->getPaddedText(naziv);
        table->setText(naziv, "X");
        table->commit();
        table->setText(naziv, name);
        table->commit();
        table->go(13);
        table->deleteRecord();
        table->recall();
        table->close();
    }
    const std::string file = fs.contents("TIRENA.DBF");
    EXPECT_EQ(file.substr(bytes::getLe(file, 8, 2), originalRecords().size()), originalRecords());
}

TEST_F(EncryptedTableTest, PackDropsRecordsDeletedUnderEncryption) {
    auto table = DbfTable::open("TIRENA.DBF", options(OpenMode::Exclusive));
    for (const std::uint32_t recno : {2u, 150u, 300u}) {
        table->go(recno);
        table->deleteRecord();
    }
    table->pack();
    EXPECT_EQ(table->recordCount(), 297u);
    table->go(2);
    EXPECT_EQ(hex(table->getRaw(table->fieldPos("DAVSTEV"))),
              manifest["records"][2]["DAVSTEV"].get<std::string>());
    EXPECT_EQ(storedRecord(2), recordOf(original, 3));
    EXPECT_EQ(storedRecord(297), recordOf(original, 299));
}

// Encrypted tables with memo fields (version bytes 0x86, 0xE6, 0xF6) open with their memo
// file; records stored with a plain status byte read as they are, and a record written with
// the password is enciphered while its memo stays readable.
TEST_F(EncryptedTableTest, EncryptedTablesWithMemoOpenAndPlainRecordsReadAsTheyAre) {
    std::string table = fixture("cdx/ONEREC.DBF");
    table[0] = static_cast<char>(0xF6);
    fs.setContents("ONEREC.DBF", table);
    fs.setContents("ONEREC.FPT", fixture("cdx/ONEREC.FPT"));
    DbfOptions o = options(OpenMode::Exclusive);
    std::string memo;
    o.codePage = CodePage::Cp852;
    o.family = LockFamily::Cdx;
    {
        auto t = DbfTable::open("ONEREC.DBF", o);
        ASSERT_NE(t->memoFile(), nullptr);
        t->go(1);
        EXPECT_EQ(t->getPaddedText(1), "ČŠŽ01 ");
        EXPECT_EQ(t->getNumber(3), -1234.5);
        memo = t->getMemo(5);
        EXPECT_EQ(memo.substr(0, 11), "Vrstica 1: ");
        t->setText(1, "ŽŽŽ02");
        t->commit();
        t->close();
    }
    EXPECT_EQ(recordOf(fs.contents("ONEREC.DBF"), 1)[0], 'E');
    auto t = DbfTable::open("ONEREC.DBF", o);
    t->go(1);
    EXPECT_EQ(t->getText(1), "ŽŽŽ02");
    EXPECT_EQ(t->getNumber(3), -1234.5);
    EXPECT_EQ(t->getMemo(5), memo);
}

}  // namespace
}  // namespace xbase
