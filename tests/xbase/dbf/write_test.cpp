// Creating tables and writing records: header bytes of new tables, values read back, the
// number text of N fields, appends in both modes, listeners and pack.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "fixture_bytes.h"
#include "memory_order.h"
#include "xbase/dbf/dbf_table.h"
#include "xbase/error.h"
#include "xbase/io/bytes.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

using dbf_test::fixture;

// Fields of the ONEREC reference table. The record length is 1 + 6 + 8 + 12 + 1 + 10 = 38, or 28
// without the memo field.
const std::vector<FieldSpec> kOnerecFields = {{"ECTRL", 'C', 6, 0},
                                              {"EDATU", 'D', 8, 0},
                                              {"EZNES", 'N', 12, 2},
                                              {"EFLAG", 'L', 1, 0},
                                              {"EOPIS", 'M', 10, 0}};

// Tables live in an in-memory file system, so tests can read the written bytes back with
// contents().
class WriteTest : public ::testing::Test {
  protected:
    // Builds options bound to the fixture's file system. Tests that need a fresh file system per
    // case replace fileSystem afterwards.
    DbfOptions options(OpenMode mode = OpenMode::Exclusive, LockFamily family = LockFamily::Cdx) {
        DbfOptions o;
        o.fileSystem = &fs;
        o.mode = mode;
        o.family = family;
        return o;
    }
    MemoryFileSystem fs;
};

TEST_F(WriteTest, NewTablesCarryTheHeaderBytesOfTheirKind) {
    struct Case {
        LockFamily family;
        bool memo;
        std::uint8_t version;
        const char* memoFile;
    };
    const Date today = Date::today();
    // Each case pairs a lock family and memo presence with the expected version byte and memo file
    // name. Cases without a memo field expect no memo file.
    for (const Case c :
         {Case{LockFamily::Cdx, true, 0xF5, "T.FPT"}, Case{LockFamily::Nsx, true, 0xE5, "T.SMT"},
          Case{LockFamily::Cdx, false, 0x03, nullptr},
          Case{LockFamily::Nsx, false, 0x03, nullptr}}) {
        // A fresh file system per case, so files left by an earlier case cannot satisfy the exists
        // check.
        MemoryFileSystem files;
        auto o = options();
        o.fileSystem = &files;
        o.family = c.family;
        std::vector<FieldSpec> fields = kOnerecFields;
        if (!c.memo)
            fields.pop_back();
        DbfTable::create("T.DBF", fields, o)->close();
        const std::string b = files.contents("T.DBF");
        const std::size_t n = fields.size();
        // Header length is 32 bytes, plus 32 per field descriptor, plus 2. With 5 fields that is
        // 194, with 4 it is 162.
        const std::size_t hl = 32 + 32 * n + 2;
        // A table without records is only the header and one end-of-file byte.
        ASSERT_EQ(b.size(), hl + 1);
        EXPECT_EQ(static_cast<std::uint8_t>(b[0]), c.version);
        const bool fox = c.family == LockFamily::Cdx;
        // The year byte differs by family. Cdx stores the year modulo 100, Nsx stores the years
        // since 1900.
        EXPECT_EQ(static_cast<unsigned char>(b[1]), fox ? today.year() % 100 : today.year() - 1900);
        EXPECT_EQ(b[2], today.month());
        EXPECT_EQ(b[3], today.day());
        EXPECT_EQ(bytes::getLe(b, 4, 4), 0u);
        EXPECT_EQ(bytes::getLe(b, 8, 2), hl);
        EXPECT_EQ(bytes::getLe(b, 10, 2), c.memo ? 38u : 28u);
        EXPECT_EQ(b[28], 0);
        EXPECT_EQ(static_cast<std::uint8_t>(b[29]), 0x64);  // code page 852
        // The header's last two bytes are 0x0D and 0x00, and the one byte after them is 0x1A.
        EXPECT_EQ(b.substr(hl - 2), std::string("\x0D\x00\x1A", 3));
        // Third descriptor: EZNES N(12,2) at record offset 15.
        const std::string d = b.substr(32 + 64, 32);
        EXPECT_EQ(d.substr(0, 11), std::string("EZNES\0\0\0\0\0\0", 11));
        EXPECT_EQ(d[11], 'N');
        // Only the Cdx family stores the field offset in the descriptor; Nsx leaves it 0. The
        // offset 15 is 1 + 6 + 8.
        EXPECT_EQ(bytes::getLe(d, 12, 4), fox ? 15u : 0u);
        EXPECT_EQ(d[16], 12);
        EXPECT_EQ(d[17], 2);
        // When no memo file is expected, this checks that T.FPT was not created.
        EXPECT_EQ(c.memoFile != nullptr, files.exists(c.memoFile ? c.memoFile : "T.FPT"));
    }
}

// The record our engine writes for the reference ONEREC values is byte for byte the one the
// independent engine wrote, and so is the memo.
TEST_F(WriteTest, CreatedTablesStoreWhatTheReferenceEngineStores) {
    struct Case {
        LockFamily family;
        const char* folder;
        const char* memo;
    };
    for (const Case c :
         {Case{LockFamily::Cdx, "cdx", ".FPT"}, Case{LockFamily::Nsx, "nsx", ".SMT"}}) {
        SCOPED_TRACE(c.folder);
        // The manifest supplies the reference values, and they are written through the ordinary
        // setters.
        std::ifstream in(std::string(KVO_TEST_DATA_DIR) + "/xbase/" + c.folder + "/ONEREC.json");
        const auto m = nlohmann::json::parse(in);
        const auto& values = m["records"][0]["values"];
        {
            auto t = DbfTable::create("ONEREC.DBF", kOnerecFields,
                                      options(OpenMode::Exclusive, c.family));
            t->append();
            t->setText(1, values[0].get<std::string>());
            t->setDate(2, Date::fromDtos(values[1].get<std::string>()));
            // The number is given directly; it is not read from the manifest.
            t->setNumber(3, -1234.5);
            t->setLogical(4, true);
            t->setMemo(5, values[4].get<std::string>());
            t->commit();
        }
        const std::string ours = fs.contents("ONEREC.DBF");
        const std::string theirs = fixture(std::string(c.folder) + "/ONEREC.DBF");
        ASSERT_EQ(ours.size(), theirs.size());
        // Everything from byte 194, the end of the 5-field header, must match. Besides that, only
        // byte 0 and bytes 4–11 are compared, so the date bytes 1–3 and bytes 12–193 may differ.
        EXPECT_EQ(ours.substr(194), theirs.substr(194));    // the record and the 0x1A
        EXPECT_EQ(ours.substr(4, 8), theirs.substr(4, 8));  // count, header and record length
        EXPECT_EQ(ours[0], theirs[0]);
        const std::string ourMemo = fs.contents(std::string("ONEREC") + c.memo);
        const std::string theirMemo = fixture(std::string(c.folder) + "/ONEREC" + c.memo);
        // The memo files must agree on their first 8 bytes and from byte 512 on; bytes 8–511 are
        // not compared.
        EXPECT_EQ(ourMemo.substr(0, 8), theirMemo.substr(0, 8));
        EXPECT_EQ(ourMemo.substr(512), theirMemo.substr(512));

        // The table is reopened under a lower-case name, and the test expects that to find the
        // file created as ONEREC.DBF.
        auto t = DbfTable::open("onerec.dbf", options(OpenMode::ReadOnly, c.family));
        EXPECT_EQ(t->getPaddedText(1), values[0].get<std::string>());
        EXPECT_EQ(t->getText(1), "ČŠŽ01");
        EXPECT_EQ(t->getNumber(3), -1234.5);
        EXPECT_EQ(t->getMemo(5), values[4].get<std::string>());
    }
}

TEST_F(WriteTest, ValuesReadBackAsWritten) {
    auto t = DbfTable::create("V.DBF",
                              {{"NAME", 'C', 8, 0},
                               {"QTY", 'N', 10, 3},
                               {"CNT", 'I', 4, 0},
                               {"DAY", 'D', 8, 0},
                               {"OK", 'L', 1, 0},
                               {"NOTE", 'M', 10, 0}},
                              options());
    t->append();
    // Only the first 8 bytes are kept. The raw form below shows each of the two non-ASCII letters
    // stored as a single byte.
    t->setText(1, "  Čevapčiči and more");  // cut to 8, leading blanks kept
    t->setNumber(2, -0.5);
    t->setInteger(3, -70000);
    t->setDate(4, Date::fromYmd(2024, 2, 29));
    t->setLogical(5, true);
    t->setMemo(6, "vrstica 1\r\nvrstica 2 žž");
    // A second append while the first record is still pending. Record 2 stays blank and shows the
    // empty form of each type.
    t->append();  // a blank record
    t->commit();
    t->go(1);
    EXPECT_EQ(t->getText(1), "  Čevapč");
    EXPECT_EQ(t->getRaw(1),
              "  \xAC"
              "evap\x9F");
    // N(10,3) is stored right-aligned in 10 characters with 3 decimals.
    EXPECT_EQ(t->getRaw(2), "    -0.500");
    EXPECT_EQ(t->getNumber(2), -0.5);
    EXPECT_EQ(t->getInteger(3), -70000);
    EXPECT_EQ(t->getDate(4).toString(), "29.02.2024");
    EXPECT_TRUE(t->getLogical(5));
    EXPECT_EQ(t->getMemo(6), "vrstica 1\r\nvrstica 2 žž");
    t->go(2);
    EXPECT_EQ(t->getRaw(1), "        ");
    EXPECT_EQ(t->getNumber(2), 0);
    EXPECT_EQ(t->getRaw(3), std::string(4, '\0'));
    EXPECT_TRUE(t->getDate(4).empty());
    EXPECT_EQ(t->getRaw(4), "        ");
    EXPECT_FALSE(t->getLogical(5));
    EXPECT_EQ(t->getMemo(6), "");

    // Type mismatches are refused without touching the record.
    EXPECT_THROW(t->setText(2, "12"), Error);
    EXPECT_THROW(t->setNumber(1, 1), Error);
    EXPECT_THROW(t->setDate(1, Date::today()), Error);
    EXPECT_THROW(t->setLogical(2, true), Error);
    EXPECT_THROW(t->setInteger(3, 1LL << 40), Error);
    EXPECT_THROW(t->getDate(1), Error);
    // The table has only 6 fields, so field 7 is refused.
    EXPECT_THROW(t->getText(7), Error);
    // fieldPos matches names in any case and returns 0 for an unknown name.
    EXPECT_EQ(t->fieldPos("qty"), 2);
    EXPECT_EQ(t->fieldPos("MISSING"), 0);
}

TEST_F(WriteTest, NumbersFollowTheXbaseTextRules) {
    struct Case {
        double value;
        int width, decimals;
        const char* stored;
        bool overflow;
    };
    // Rounding is half away from zero (0.5 gives 1, -0.5 gives -1). A result that rounds to zero
    // loses its minus sign (-0.001 gives 0.00). A value too wide for the field throws and fills
    // the whole width with asterisks; 99.995 rounds to 100.00, which needs 6 characters where the
    // field has 5.
    for (const Case c : {
             Case{12.345, 8, 2, "   12.35", false},
             Case{-12.345, 8, 2, "  -12.35", false},
             Case{0.5, 4, 0, "   1", false},
             Case{-0.5, 4, 0, "  -1", false},
             Case{8.995, 6, 2, "  9.00", false},
             Case{-0.001, 5, 2, " 0.00", false},
             Case{5, 6, 2, "  5.00", false},
             Case{-1234.5, 12, 2, "    -1234.50", false},
             Case{123456, 5, 0, "*****", true},
             Case{-123, 3, 0, "***", true},
             Case{99.995, 5, 2, "*****", true},
         }) {
        // A fresh file system per case, so N.DBF can be created again each time.
        MemoryFileSystem files;
        auto o = options();
        o.fileSystem = &files;
        auto t = DbfTable::create("N.DBF", {{"X", 'N', c.width, c.decimals}}, o);
        t->append();
        bool threw = false;
        try {
            t->setNumber(1, c.value);
        } catch (const Error& e) {
            threw = true;
            // The overflow message must name the table file.
            EXPECT_NE(std::string(e.what()).find("N.DBF"), std::string::npos);
        }
        EXPECT_EQ(threw, c.overflow) << c.value;
        EXPECT_EQ(t->getRaw(1), c.stored) << c.value;
    }
}

TEST_F(WriteTest, ExclusiveAppendsAreBufferedAndCommittedWhole) {
    auto t = DbfTable::create("A.DBF", {{"N", 'N', 7, 0}, {"T", 'C', 20, 0}}, options());
    const int n = 20000;  // several flushes of the append buffer
    for (int i = 1; i <= n; ++i) {
        t->append();
        t->setInteger(1, i);
        t->setText(2, "row " + std::to_string(i));
    }
    EXPECT_EQ(t->recordCount(), static_cast<std::uint32_t>(n));
    // Record n - 1 is read before commit, while it is still in the append buffer.
    t->go(n - 1);  // read from the buffer
    EXPECT_EQ(t->getInteger(1), n - 1);
    t->commit();
    const std::string b = fs.contents("A.DBF");
    // Two fields give a header of 32 + 64 + 2 = 98 bytes and a record of 1 + 7 + 20 = 28 bytes.
    const std::size_t hl = 32 + 2 * 32 + 2, rl = 28;
    EXPECT_EQ(b.size(), hl + n * rl + 1);
    EXPECT_EQ(b.back(), '\x1A');
    EXPECT_EQ(bytes::getLe(b, 4, 4), static_cast<std::uint32_t>(n));
    t->close();
    auto again = DbfTable::open("A.DBF", options(OpenMode::ReadOnly));
    std::int64_t expected = 1;
    for (again->goTop(); !again->eof(); again->skip())
        EXPECT_EQ(again->getInteger(1), expected++);
    EXPECT_EQ(expected, n + 1);
}

TEST_F(WriteTest, SharedAppendsWriteRecordAndCountAtOnce) {
    DbfTable::create("S.DBF", {{"N", 'N', 5, 0}}, options())->close();
    auto a = DbfTable::open("S.DBF", options(OpenMode::ReadWrite));
    auto b = DbfTable::open("S.DBF", options(OpenMode::ReadWrite));
    a->append();
    // In shared mode, append writes the new count to the header at once, before any commit.
    EXPECT_EQ(bytes::getLe(fs.contents("S.DBF"), 4, 4), 1u);  // before any commit
    a->setInteger(1, 11);
    // Because the count is already on disk, b's append takes record 2 rather than 1.
    b->append();  // b sees a's record and takes the next number
    EXPECT_EQ(b->recno(), 2u);
    b->setInteger(1, 22);
    b->commit();
    a->commit();
    const std::string bytesNow = fs.contents("S.DBF");
    EXPECT_EQ(bytes::getLe(bytesNow, 4, 4), 2u);
    // 66 header bytes, two records of 1 + 5 = 6 bytes, and the end byte.
    EXPECT_EQ(bytesNow.size(), 32u + 32 + 2 + 2 * 6 + 1);
    EXPECT_EQ(b->recordCount(), 2u);
    b->go(1);
    EXPECT_EQ(b->getInteger(1), 11);
}

TEST_F(WriteTest, SharedEditsLockTheRecordAndReReadIt) {
    {
        auto t = DbfTable::create("L.DBF", {{"C", 'C', 3, 0}}, options());
        t->append();
        t->setText(1, "old");
        t->commit();
    }
    auto a = DbfTable::open("L.DBF", options(OpenMode::ReadWrite));
    auto b = DbfTable::open("L.DBF", options(OpenMode::ReadWrite));
    EXPECT_EQ(b->getText(1), "old");  // b read the record before a changed it
    a->setText(1, "new");
    // a's uncommitted change holds the record, so b cannot lock it.
    EXPECT_THROW(b->edit(), LockError);
    a->commit();
    b->edit();
    // Once a has committed, b's edit locks the record and rereads it, so b sees a's value and not
    // the "old" it read first.
    EXPECT_EQ(b->getText(1), "new");
    b->commit();
    // pack is refused on a table opened ReadWrite.
    EXPECT_THROW(b->pack(), Error);  // needs exclusive use
}

TEST_F(WriteTest, ListenersSeeCommittedKeysNeverTheBlankState) {
    auto t = DbfTable::create("K.DBF", {{"C", 'C', 2, 0}}, options());
    // The key is bytes 1–2 of the record, past the deletion byte. lastBefore holds the whole
    // record before the write, deletion byte included, e.g. " bb".
    testing::MemoryOrder order(
        *t, [](std::string_view r) { return std::string(r.substr(1, 2)); }, 2);
    // append alone tells the listener nothing; it first hears of the record at commit, with the
    // filled value.
    t->append();
    EXPECT_EQ(order.writes, 0);
    t->setText(1, "bb");
    t->commit();
    EXPECT_EQ(order.writes, 1);
    // A new record has no earlier state, so lastBefore is empty.
    EXPECT_EQ(order.lastBefore, "");
    ASSERT_EQ(order.entries().size(), 1u);
    EXPECT_EQ(order.entries()[0].key, "bb");

    t->setText(1, "aa");
    t->post();
    EXPECT_EQ(order.writes, 2);
    EXPECT_EQ(order.lastBefore, " bb");
    t->post();  // nothing changed: nothing written
    EXPECT_EQ(order.writes, 2);
    // Deleting counts as a write, and the before image is the unmarked record " aa".
    t->deleteRecord();
    EXPECT_EQ(order.writes, 3);
    EXPECT_EQ(order.lastBefore, " aa");
}

TEST_F(WriteTest, PackDropsDeletedRecordsAndTellsListeners) {
    auto t = DbfTable::create("P.DBF", {{"N", 'N', 4, 0}, {"M", 'M', 10, 0}}, options());
    for (int i = 1; i <= 10; ++i) {
        t->append();
        t->setInteger(1, i);
        t->setMemo(2, "memo " + std::to_string(i));
    }
    t->commit();
    // Deletes records 1, 4, 5 and 10, leaving six.
    for (int r : {1, 4, 5, 10}) {
        t->go(static_cast<std::uint32_t>(r));
        t->deleteRecord();
    }
    testing::MemoryOrder order(
        *t, [](std::string_view r) { return std::string(r.substr(1, 4)); }, 4);
    std::vector<int> progress;
    t->pack([&](int p) { progress.push_back(p); });
    EXPECT_EQ(order.packs, 2);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(t->recordCount(), 6u);
    // After pack the table stands on record 1.
    EXPECT_EQ(t->recno(), 1u);
    std::vector<std::int64_t> left;
    for (t->goTop(); !t->eof(); t->skip()) {
        left.push_back(t->getInteger(1));
        // Each memo must still belong to its record after the records have moved.
        EXPECT_EQ(t->getMemo(2), "memo " + std::to_string(left.back()));
    }
    EXPECT_EQ(left, (std::vector<std::int64_t>{2, 3, 6, 7, 8, 9}));
    const std::string b = fs.contents("P.DBF");
    // A 98-byte header, six records of 1 + 4 + 10 = 15 bytes, and one end byte.
    EXPECT_EQ(b.size(), 32u + 64 + 2 + 6 * 15 + 1);
    EXPECT_EQ(bytes::getLe(b, 4, 4), 6u);
}

TEST_F(WriteTest, CopyStructureGivesAnEmptyTwin) {
    auto t =
        DbfTable::create("SRC.DBF", kOnerecFields, options(OpenMode::Exclusive, LockFamily::Nsx));
    t->append();
    t->commit();
    // The copy must be empty but keep the fields, the version byte and a memo file of its own.
    t->copyStructure("DST.DBF");
    auto copy = DbfTable::open("DST.DBF", options(OpenMode::ReadOnly, LockFamily::Nsx));
    EXPECT_EQ(copy->recordCount(), 0u);
    EXPECT_EQ(copy->header().version(), 0xE5);
    EXPECT_EQ(copy->fields().size(), kOnerecFields.size());
    EXPECT_TRUE(fs.exists("DST.SMT"));
    EXPECT_TRUE(copy->eof());
}

TEST_F(WriteTest, BadFieldListsAreRefused) {
    // Each list breaks one rule: no fields, an empty name, a 12-letter name, a leading digit,
    // width 0, a C width of 255, 4 decimals in width 5, an unknown type, and two names that differ
    // only in case.
    for (const std::vector<FieldSpec>& fields : std::vector<std::vector<FieldSpec>>{
             {},
             {{"", 'C', 5, 0}},
             {{"TOOLONGNAME1", 'C', 5, 0}},
             {{"1ST", 'C', 5, 0}},
             {{"A", 'C', 0, 0}},
             {{"A", 'C', 255, 0}},
             {{"A", 'N', 5, 4}},
             {{"A", 'X', 5, 0}},
             {{"A", 'C', 5, 0}, {"a", 'N', 5, 0}},
         }) {
        EXPECT_THROW(DbfTable::create("BAD.DBF", fields, options()), Error);
    }
}

}  // namespace
}  // namespace xbase
