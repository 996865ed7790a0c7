// The partner and material full-text files against their tables: inside an engine transaction
// an entry is written, or taken back, together with its record; the repair at opening drops
// entries past the last record and adds the missing ones from the records' texts.

#include "kvo/store/full_text.h"

#include <gtest/gtest.h>

#include "xbase/fts/result_codes.h"
#include "xbase/io/memory_file_system.h"
#include "xbase/journal/transaction.h"

namespace kvo {
namespace {

const std::filesystem::path kTable = "/books/POPA.DBF";
const std::filesystem::path kFile = "/books/popaindx.hsx";

class FullTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        xbase::DbfOptions options;
        options.fileSystem = &fs;
        table = xbase::DbfTable::create(
            kTable, {{"POPACTRL", 'C', 4}, {"POPAKRNZ", 'C', 13}, {"POPANAZI", 'C', 30}}, options);
        for (const char* name : {"Lipa", "Javor", "Hrast"})
            append(name);
        auto hsx = xbase::fts::HsxFile::create(fs, kFile, {});
        for (std::uint32_t n = 1; n <= 3; ++n)
            hsx->add(textOf(n));
        hsx->close();
    }
    void append(const std::string& name) {
        table->append();
        table->setText(table->fieldPos("POPAKRNZ"), name);
        table->setText(table->fieldPos("POPANAZI"), name + " d.o.o.");
        table->commit();
    }
    std::string textOf(std::uint32_t recno) {
        table->go(recno);
        return partnerFullText(*table);
    }
    std::unique_ptr<xbase::fts::HsxFile> read() {
        return xbase::fts::HsxFile::open(fs, kFile, xbase::fts::HsxOpenOptions{});
    }
    // Whether entry n holds the text of record n.
    bool matches(std::uint32_t n) {
        auto hsx = read();
        return hsx->entry(n) == hsx->signatureOf(textOf(n));
    }

    xbase::MemoryFileSystem fs;
    std::unique_ptr<xbase::DbfTable> table;
    FullTextFiles fullText{fs};
};

TEST_F(FullTextTest, EntriesGoAndComeWithTheirRecordsTransaction) {
    xbase::Transaction txn({table.get()});
    const std::string oldText = textOf(1);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "committed" : "rolled back");
        txn.begin();
        append("Bukev");
        EXPECT_EQ(fullText.add(*table, kFile, partnerFullText(*table)), 4);
        table->go(1);
        table->setText(table->fieldPos("POPANAZI"), "Lipa novo");
        table->commit();
        EXPECT_EQ(fullText.replace(*table, kFile, partnerFullText(*table), 1),
                  xbase::fts::kSuccess);
        EXPECT_EQ(fullText.remove(*table, kFile, 2), xbase::fts::kSuccess);
        // Nothing reaches the file before the commit.
        EXPECT_EQ(read()->count(), 3u);
        if (keep)
            txn.commit();
        else
            txn.rollback();
        EXPECT_EQ(read()->count(), keep ? 4u : 3u);
        EXPECT_EQ(table->recordCount(), keep ? 4u : 3u);
        EXPECT_TRUE(matches(1));
        EXPECT_EQ(read()->isDeleted(2), keep ? 1 : 0);
        if (keep)
            EXPECT_TRUE(matches(4));
        else
            EXPECT_EQ(read()->entry(1), read()->signatureOf(oldText));
    }
    // Outside a transaction a change goes to the file at once; a missing file is left alone.
    append("Breza");
    EXPECT_EQ(fullText.add(*table, kFile, partnerFullText(*table)), 5);
    EXPECT_EQ(read()->count(), 5u);
    txn.begin();
    EXPECT_EQ(fullText.add(*table, "/books/none.hsx", "x"), xbase::fts::kCannotOpen);
    txn.rollback();
    fullText.closeAll();
}

TEST_F(FullTextTest, OpeningRepairsTheEntryCount) {
    {
        xbase::fts::HsxOpenOptions writable;
        writable.mode = 0;
        auto hsx = xbase::fts::HsxFile::open(fs, kFile, writable);
        hsx->add("left by a rolled-back append");
        hsx->add("and another");
    }
    table->go(2);
    const auto repaired = syncFullText(fs, *table, kFile, partnerFullText);
    EXPECT_EQ(repaired.dropped, 2u);
    EXPECT_EQ(table->recno(), 2u);
    EXPECT_EQ(read()->count(), 3u);

    // Entries lost after the records were written: added, a deleted record's marked deleted.
    append("Bukev");
    append("Breza");
    table->go(4);
    table->deleteRecord();
    table->commit();
    const auto added = syncFullText(fs, *table, kFile, partnerFullText);
    EXPECT_EQ(added.added, 2u);
    EXPECT_EQ(read()->count(), 5u);
    for (std::uint32_t n : {1u, 2u, 3u, 5u})  // a deleted entry's mark changes its bytes
        EXPECT_TRUE(matches(n)) << n;
    EXPECT_EQ(read()->isDeleted(4), 1);
    EXPECT_EQ(read()->isDeleted(5), 0);

    // In step: nothing to do; no file: nothing at all.
    EXPECT_EQ(syncFullText(fs, *table, kFile, partnerFullText).added, 0u);
    EXPECT_EQ(syncFullText(fs, *table, "/books/none.hsx", partnerFullText).dropped, 0u);
}

}  // namespace
}  // namespace kvo
