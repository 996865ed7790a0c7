// An encrypted table with its plain compound index: every record is found through the index
// the other engine built, the index holds exactly the keys of the deciphered records, and
// writes with the password keep it so.

#include <gtest/gtest.h>

#include "facade_test_support.h"
#include "xbase/index/indexed_table.h"

namespace xbase {
namespace {

using namespace facade_test;

const std::filesystem::path kFolder =
    std::filesystem::path(KVO_TEST_DATA_DIR) / "xbase" / "encrypted";

class EncryptedIndexTest : public ::testing::Test {
  protected:
    // The table and its index are copied into memory under /reg/, so the write test leaves the
    // files on disk unchanged. The manifest is read straight from disk.
    EncryptedIndexTest() : manifest(nlohmann::json::parse(slurp(kFolder / "TIRENA.json"))) {
        for (const char* name : {"TIRENA.DBF", "TIRENA.NSX"})
            fs.setContents(std::string("/reg/") + name, slurp(kFolder / name));
    }
    std::unique_ptr<IndexedTable> open(OpenMode mode) {
        DbfOptions o;
        o.fileSystem = &fs;
        o.mode = mode;
        o.family = LockFamily::Nsx;
        o.codePage = CodePage::Cp1250;
        o.password = "Reg!ster-2026";
        auto t = IndexedTable::open("/reg/TIRENA.DBF", o);
        // When DAVSTEV is not yet an order (position 0), the index file is opened by name.
        // Otherwise it is already open.
        if (t->orderPosition("DAVSTEV") == 0)
            t->openIndex("/reg/TIRENA.NSX");
        return t;
    }

    MemoryFileSystem fs;
    nlohmann::json manifest;
};

TEST_F(EncryptedIndexTest, EveryRecordIsFoundThroughThePlainIndex) {
    auto t = open(OpenMode::ReadOnly);
    DbfTable& table = t->table();
    for (const char* tag : {"DAVSTEV", "MATSTEV", "NAZIV"}) {
        SCOPED_TRACE(tag);
        t->setOrder(std::string_view(tag));
        const int field = table.fieldPos(tag);
        for (const auto& r : manifest["records"]) {
            const std::string wanted = r[tag].get<std::string>();
            table.go(r["recno"].get<std::uint32_t>());
            // The seek uses the record's own padded field text. Comparing the raw bytes, in hex,
            // with the manifest then checks the record the seek lands on.
            const std::string key = table.getPaddedText(field);
            ASSERT_TRUE(table.seek(key)) << "record " << r["recno"];
            EXPECT_EQ(hex(table.getRaw(field)), wanted) << "record " << r["recno"];
        }
    }
    // The other engine's tags hold exactly the keys of the deciphered records.
    expectTagsFresh(*t);
}

TEST_F(EncryptedIndexTest, WritesWithThePasswordKeepTheIndexRight) {
    {
        auto t = open(OpenMode::ReadWrite);
        DbfTable& table = t->table();
        // Record 40 gets a new key and one record is appended. The scope closes the table before
        // the read-only reopen.
        table.go(40);
        table.setText(table.fieldPos("DAVSTEV"), "12345678");
        table.commit();
        table.append();
        table.setText(table.fieldPos("DAVSTEV"), "87654321");
        table.setText(table.fieldPos("NAZIV"), "NOVO PODJETJE");
        table.commit();
    }
    auto t = open(OpenMode::ReadOnly);
    DbfTable& table = t->table();
    t->setOrder(std::string_view("DAVSTEV"));
    ASSERT_TRUE(table.seek("12345678"));
    EXPECT_EQ(table.recno(), 40u);
    ASSERT_TRUE(table.seek("87654321"));
    // The table held 300 records, so the appended one is record 301.
    EXPECT_EQ(table.recno(), 301u);
    EXPECT_EQ(table.getText(table.fieldPos("NAZIV")), "NOVO PODJETJE");
    expectTagsFresh(*t);
}

}  // namespace
}  // namespace xbase
