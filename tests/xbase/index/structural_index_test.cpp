// The structural index (the file named after the table) through the facade, for both kinds:
// createTag sets the table's flag, closeIndexes() keeps the file as a hidden listener that every
// write and pack keeps right, and the option that opens a flagged table whose file is missing.

#include <gtest/gtest.h>

#include "facade_test_support.h"
#include "xbase/error.h"

namespace xbase {
namespace {

using facade_test::Books;

std::uint8_t flagByte(MemoryFileSystem& fs, const std::string& table) {
    return static_cast<std::uint8_t>(fs.contents(table).at(28));
}

class StructuralIndex : public ::testing::TestWithParam<IndexKind> {
  protected:
    StructuralIndex() : books(GetParam()) {}

    // KVOKONV's structural file, as the fixture names it (KVOKONV.CDX / KVOKONV.NSX).
    std::string structural() const { return "/books/KVOKONV" + upper(books.file("")); }
    static std::string upper(std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    // Appends `n` records and changes every seventh one through the table.
    static void writeSome(DbfTable& table, int n) {
        const int ctrl = table.fieldPos("KVOCTRL");
        const int sour = table.fieldPos("KVOSOUR");
        const int dest = table.fieldPos("KVODEST");
        for (int i = 0; i < n; ++i) {
            table.append();
            table.setText(ctrl, i % 2 == 0 ? "AAAA" : "ZZZZ");
            table.setText(sour, "S" + std::to_string(i));
            table.setText(dest, "D" + std::to_string(n - i));
            table.commit();
        }
        for (std::uint32_t r = 3; r <= table.recordCount(); r += 7) {
            table.go(r);
            table.setText(dest, "CHANGED" + std::to_string(r % 3));
            table.commit();
        }
    }

    Books books;
};

TEST_P(StructuralIndex, CreateTagInTheFileNamedAfterTheTableSetsTheFlag) {
    // POPA has no structural index: a tag in another file leaves the flag alone.
    auto t = books.open("POPA.DBF", OpenMode::Exclusive);
    ASSERT_EQ(flagByte(books.fs, "/books/POPA.DBF"), 0u);
    t->createTag("other", "CTRL", "POPACTRL");
    EXPECT_EQ(flagByte(books.fs, "/books/POPA.DBF"), 0u);
    EXPECT_EQ(t->table().header().flags() & 0x01, 0);

    const std::string before = books.fs.contents("/books/POPA.DBF");
    t->createTag("popa", "NAZIV", "UPPER(POPANAZI)");  // POPA.<ext>: the structural file
    EXPECT_EQ(t->structuralPath().filename().string(), "POPA" + upper(books.file("")));
    EXPECT_TRUE(books.fs.find("/books/POPA" + upper(books.file(""))).has_value());
    EXPECT_EQ(t->table().header().flags() & 0x01, 0x01);
    const std::string after = books.fs.contents("/books/POPA.DBF");
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i != 28) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;  // only the flag byte changes
        }
    }
    EXPECT_EQ(static_cast<std::uint8_t>(after[28]), 0x01);
    t.reset();

    // The flag makes the file open with the table; the other file does not.
    auto again = books.open("POPA.DBF", OpenMode::ReadOnly);
    ASSERT_EQ(again->indexFiles().size(), 1u);
    EXPECT_EQ(again->orderCount(), 1u);
    EXPECT_EQ(again->orderPosition("NAZIV"), 1u);
}

TEST_P(StructuralIndex, HiddenAfterCloseIndexesAndStillMaintained) {
    auto t = books.open("KVOKONV.DBF", OpenMode::ReadWrite);
    ASSERT_EQ(t->orderCount(), 3u);
    t->setOrder("KVODEST");
    t->closeIndexes();
    EXPECT_TRUE(t->structuralHidden());
    EXPECT_EQ(t->currentOrder(), 0u);
    EXPECT_EQ(t->orderCount(), 0u);
    EXPECT_TRUE(t->indexFiles().empty());
    EXPECT_EQ(t->orderPosition("KVOCTRL"), 0u);
    EXPECT_THROW(t->setOrder("KVOCTRL"), Error);

    // The suite's own index file comes next; only its tags count.
    t->createTag("suite", "SOUR", "KVOSOUR");
    EXPECT_EQ(t->orderCount(), 1u);
    EXPECT_EQ(t->orderPosition("SOUR"), 1u);
    EXPECT_EQ(t->orderPosition("KVODEST"), 0u);
    writeSome(t->table(), 30);
    t.reset();

    auto again = books.open("KVOKONV.DBF", OpenMode::ReadOnly);
    ASSERT_EQ(again->orderCount(), 3u);
    EXPECT_EQ(again->table().recordCount(), 530u);
    facade_test::expectTagsFresh(*again);
    again->openIndex("suite");
    facade_test::expectTagsFresh(*again);
}

TEST_P(StructuralIndex, OpeningTheHiddenFileAgainMakesItVisible) {
    auto t = books.open("KVOKONV.DBF", OpenMode::ReadOnly);
    t->closeIndexes();
    ASSERT_TRUE(t->structuralHidden());
    IndexFile& file = t->openIndex(structural());
    EXPECT_FALSE(t->structuralHidden());
    EXPECT_EQ(&file, t->indexFiles().at(0).get());
    EXPECT_EQ(t->orderPosition("KVODEST"), 3u);

    t->closeAllIndexes();
    EXPECT_FALSE(t->structuralHidden());
    EXPECT_EQ(t->orderCount(), 0u);
}

TEST_P(StructuralIndex, PackRebuildsTheHiddenFile) {
    auto t = books.open("KVOKONV.DBF", OpenMode::Exclusive);
    t->closeIndexes();
    DbfTable& table = t->table();
    writeSome(table, 12);
    for (std::uint32_t r = 1; r <= table.recordCount(); r += 5) {
        table.go(r);
        table.deleteRecord();
        table.commit();
    }
    t->pack();
    const std::uint32_t left = table.recordCount();
    t.reset();

    auto again = books.open("KVOKONV.DBF", OpenMode::ReadOnly);
    EXPECT_EQ(again->table().recordCount(), left);
    ASSERT_EQ(again->orderCount(), 3u);
    facade_test::expectTagsFresh(*again);
}

TEST_P(StructuralIndex, MissingStructuralFileFailsUnlessAllowed) {
    books.fs.remove(structural());
    try {
        books.open("KVOKONV.DBF", OpenMode::Exclusive);
        ADD_FAILURE() << "opened without its structural index";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("KVOKONV"), std::string::npos) << e.what();
    }

    IndexedTableOptions allow;
    allow.allowMissingStructural = true;
    auto t = books.open("KVOKONV.DBF", OpenMode::Exclusive, allow);
    EXPECT_EQ(t->orderCount(), 0u);
    EXPECT_EQ(t->table().header().flags() & 0x01, 0x01);  // the flag stays
    // Rebuilding the file is creating its tags again.
    t->createTag("kvokonv", "KVOCTRL", "KVOCTRL+KVOSOUR");
    t->createTag("kvokonv", "KVODEST", "KVODEST");
    writeSome(t->table(), 5);
    t.reset();

    auto again = books.open("KVOKONV.DBF", OpenMode::ReadOnly);
    ASSERT_EQ(again->orderCount(), 2u);
    facade_test::expectTagsFresh(*again);
}

TEST_P(StructuralIndex, DamagedStructuralFileFailsEvenWhenMissingIsAllowed) {
    books.fs.setContents(structural(), std::string(1024, '\x5A'));
    IndexedTableOptions allow;
    allow.allowMissingStructural = true;
    EXPECT_THROW(books.open("KVOKONV.DBF", OpenMode::ReadOnly, allow), CorruptionError);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, StructuralIndex,
                         ::testing::Values(IndexKind::Cdx, IndexKind::Nsx), facade_test::kindLabel);

}  // namespace
}  // namespace xbase
