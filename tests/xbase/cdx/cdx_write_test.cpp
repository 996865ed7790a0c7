// Writing CDX files: the layout of a new file, tag creation and replacement, page reuse, the
// maintenance rules of UNIQUE, FOR and DESCENDING tags, pack, progress, and two openers of one
// file in shared mode.

#include <gtest/gtest.h>

#include "memory_table.h"
#include "xbase/error.h"
#include "xbase/index/cdx/cdx_bytes.h"
#include "xbase/index/cdx/cdx_file.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

using test::MemoryTable;

// append and edit change the in-memory row first and then hand the before and after images to
// recordWritten, which is how these tests drive index maintenance.
struct Fixture {
    MemoryFileSystem fs;
    MemoryTable table;
    // Declared ahead of cdx, so it is destroyed after the CdxFile built with it.
    std::unique_ptr<test::TestKeys> keys = MemoryTable::keys();
    std::unique_ptr<CdxFile> cdx;

    Fixture() { cdx = CdxFile::create(fs.create("t.cdx", OpenMode::ReadWrite), *keys); }
    void append(const std::string& name, double amount) {
        table.rows.push_back(MemoryTable::record(name, amount));
        // After push_back, recordCount is the new record's 1-based number; an empty before image
        // marks an appended record.
        cdx->recordWritten(table.recordCount(), {}, table.rows.back());
    }
    void edit(std::uint32_t recno, const std::string& name, double amount) {
        // recno is 1-based; the old bytes are copied before the row is overwritten because
        // recordWritten needs both images.
        const std::string before = table.rows[recno - 1];
        table.rows[recno - 1] = MemoryTable::record(name, amount);
        cdx->recordWritten(recno, before, table.rows[recno - 1]);
    }
    std::string bytes() { return fs.contents("t.cdx"); }
};

IndexTagSpec spec(std::string name, std::string key, std::string condition = "",
                  bool unique = false, bool descending = false) {
    return IndexTagSpec{std::move(name), std::move(key), std::move(condition), unique, descending};
}

// Collects record numbers in index order by stepping from first() with next() until no entry is
// returned.
std::vector<std::uint32_t> recnos(Order& order) {
    std::vector<std::uint32_t> out;
    for (auto e = order.first(); e; e = order.next(*e)) {
        out.push_back(e->recno);
    }
    return out;
}

std::uint32_t le(const std::string& bytes, std::size_t at, int n) {
    // Reads an n-byte little-endian integer at offset `at` in the file image.
    return cdx::getLe(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, n);
}

TEST(CdxWrite, NewFileHasTheUsualLayout) {
    Fixture f;
    f.append("B", 1);
    f.cdx->createTag(spec("name", "NAME"), f.table);
    const std::string b = f.bytes();
    // Layout checked below: file header at 0, directory root leaf at 0x400, tag header at 0x600,
    // tag root leaf at 0xA00; a 512-byte leaf from 0xA00 ends at 0xC00.
    ASSERT_EQ(b.size(), 0xC00u);
    EXPECT_EQ(le(b, 0, 4), 0x400u);  // directory root
    EXPECT_EQ(le(b, 12, 2), 10u);    // directory key length
    EXPECT_EQ(static_cast<unsigned char>(b[14]), 0xE0);
    EXPECT_EQ(le(b, 0x600, 4), 0xA00u);    // first tag's root right after its header
    EXPECT_EQ(le(b, 0x600 + 12, 2), 10u);  // key length of NAME
    EXPECT_EQ(static_cast<unsigned char>(b[0x600 + 14]), 0x60);
    // The key expression sits 512 bytes into the tag header, followed by a NUL.
    EXPECT_EQ(b.substr(0x600 + 512, 5), std::string("NAME\0", 5));
    EXPECT_EQ(le(b, 0x400, 2), 3u);                   // directory root is a root leaf
    EXPECT_EQ(b.substr(0x400 + 512 - 4, 4), "NAME");  // its one key, at the page's end

    // Reopening read-only with the same keys shows the written bytes alone describe the tag; the
    // name given as "name" comes back as "NAME".
    const auto again = CdxFile::open(f.fs.open("t.cdx", OpenMode::ReadOnly), *f.keys);
    ASSERT_EQ(again->tagCount(), 1u);
    EXPECT_EQ(again->tag(0).tagName(), "NAME");
    EXPECT_EQ(again->tag(0).first()->recno, 1u);
}

TEST(CdxWrite, RecreatingATagMovesItLastAndReusesFreedPages) {
    Fixture f;
    // Multiplying by 7919 modulo 3001 scatters the names, so keys arrive out of order and the 3000
    // keys need many pages.
    for (int i = 0; i < 3000; ++i) {
        f.table.rows.push_back(MemoryTable::record("N" + std::to_string(i * 7919 % 3001), i));
    }
    f.cdx->createTag(spec("NAME", "NAME"), f.table);
    f.cdx->createTag(spec("AMOUNT", "AMOUNT"), f.table);
    // Recreating NAME as descending replaces the first NAME tag, which then follows AMOUNT.
    f.cdx->createTag(spec("NAME", "NAME", "", false, true), f.table);
    const auto size = f.bytes().size();
    // Even passes are descending and odd passes ascending, so every pass really builds a different
    // tree.
    for (int i = 0; i < 4; ++i) {
        f.cdx->createTag(spec("NAME", "NAME", "", false, i % 2 == 0), f.table);
    }
    // Each new header goes to the end; the tree pages come from the free list.
    EXPECT_LE(f.bytes().size(), size + 4 * 1024);
    ASSERT_EQ(f.cdx->tagCount(), 2u);
    EXPECT_EQ(f.cdx->tag(0).tagName(), "AMOUNT");
    EXPECT_EQ(f.cdx->tag(1).tagName(), "NAME");
    EXPECT_EQ(f.cdx->verify().unusedPages, 0u);
    // findTag ignores case: "name" finds the stored "NAME".
    EXPECT_EQ(f.cdx->findTag("name"), &f.cdx->tag(1));
}

TEST(CdxWrite, UniqueTagKeepsTheFirstRecordOfAKeyAndDoesNotPromote) {
    Fixture f;
    f.append("A", 1);
    f.append("B", 2);
    f.append("A", 3);
    CdxTag& tag = f.cdx->createTag(spec("U", "NAME", "", true), f.table);
    // Record 3 repeats the key A, so only record 1 holds it.
    EXPECT_EQ(recnos(tag), (std::vector<std::uint32_t>{1, 2}));
    f.append("B", 4);
    f.append("C", 5);
    // Record 4 repeats record 2's key B and stays out; C is new.
    EXPECT_EQ(recnos(tag), (std::vector<std::uint32_t>{1, 2, 5}));
    f.edit(1, "D", 1);  // record 3 still holds A but is not promoted
    EXPECT_EQ(recnos(tag), (std::vector<std::uint32_t>{2, 5, 1}));
    f.cdx->rebuild(f.table);
    // A rebuild scans records in order: A from record 3, B from 2, C from 5, D from 1, with record
    // 4 again a duplicate of B.
    EXPECT_EQ(recnos(tag), (std::vector<std::uint32_t>{3, 2, 5, 1}));
}

TEST(CdxWrite, ForTagFollowsMembershipChanges) {
    Fixture f;
    f.append("A", 1);
    f.append("B", -1);
    CdxTag& tag = f.cdx->createTag(spec("POS", "NAME", "AMOUNT>0"), f.table);
    EXPECT_EQ(recnos(tag), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(tag.forExpression(), "AMOUNT>0");
    f.edit(2, "B", 5);
    f.edit(1, "A", -5);
    f.append("C", 0);
    f.append("0", 2);
    // Record 1 dropped to -5 and left, record 2 rose to 5 and joined, record 3's 0 is not above 0,
    // and record 4's name "0" sorts before "B".
    EXPECT_EQ(recnos(tag), (std::vector<std::uint32_t>{4, 2}));
    EXPECT_FALSE(tag.keyOf(1, f.table.rows[0]).has_value());
    // The character key is padded to the field's 10 bytes.
    EXPECT_EQ(*tag.keyOf(2, f.table.rows[1]), "B         ");
}

TEST(CdxWrite, DescendingTagWalksKeysDownAndEqualKeysByFallingRecordNumber) {
    Fixture f;
    for (const auto& [name, amount] :
         std::vector<std::pair<std::string, double>>{{"X", 5}, {"Y", -2}, {"Z", 5}, {"W", 0}}) {
        f.append(name, amount);
    }
    CdxTag& tag = f.cdx->createTag(spec("AMT", "AMOUNT", "", false, true), f.table);
    f.append("V", 5);
    // Amounts 5,-2,5,0,5 sort descending as the three 5s (records 5, 3, 1, by falling record
    // number), then 0 (record 4), then -2 (record 2).
    EXPECT_EQ(recnos(tag), (std::vector<std::uint32_t>{5, 3, 1, 4, 2}));
    EXPECT_EQ(tag.seek(encodeNumberKey(5))->recno, 5u);
    EXPECT_EQ(tag.seek(encodeNumberKey(3))->recno, 4u);  // next lower key
    // -3 lies below every key, so a descending seek finds nothing.
    EXPECT_FALSE(tag.seek(encodeNumberKey(-3)).has_value());
    // In descending order the entry just before amount 0 is record 1, the last of the 5s.
    EXPECT_EQ(tag.prev(*tag.seek(encodeNumberKey(0)))->recno, 1u);
}

TEST(CdxWrite, UnchangedKeysLeaveThePagesAlone) {
    Fixture f;
    f.append("A", 1);
    f.cdx->createTag(spec("NAME", "NAME"), f.table);
    const std::string before = f.bytes();
    f.edit(1, "A", 2);  // NAME key unchanged
    const std::string after = f.bytes();
    // Only the first 12 bytes may differ, so no page was rewritten.
    EXPECT_EQ(before.substr(12), after.substr(12));
    EXPECT_NE(before.substr(8, 4), after.substr(8, 4));  // the change counter still moves
}

TEST(CdxWrite, PackRebuildsFromTheAttachedTableAndReportsProgress) {
    Fixture f;
    for (int i = 0; i < 5000; ++i) {
        f.table.rows.push_back(MemoryTable::record("R" + std::to_string(i), i));
    }
    std::vector<int> seen;
    // The progress callback receives ints; the checks below require them to be non-decreasing and
    // to end at 100.
    f.cdx->createTag(spec("NAME", "NAME"), f.table, [&](int p) { seen.push_back(p); });
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);

    // No record source is attached yet, so tablePacked throws.
    EXPECT_THROW(f.cdx->tablePacked(), Error);
    // Cutting the rows to 10 imitates a table that pack has shrunk.
    f.table.rows.resize(10);
    f.cdx->setRecordSource(&f.table);
    f.cdx->tablePacked();
    EXPECT_EQ(f.cdx->verify().tags[0].keys, 10u);
}

TEST(CdxWrite, BadTagDefinitionsAreRefusedBeforeAnythingIsWritten) {
    Fixture f;
    const std::string before = f.bytes();
    // A twelve-character name and a name starting with a digit are both refused.
    EXPECT_THROW(f.cdx->createTag(spec("TOOLONGNAME1", "NAME"), f.table), Error);
    EXPECT_THROW(f.cdx->createTag(spec("1ST", "NAME"), f.table), Error);
    EXPECT_THROW(f.cdx->createTag(spec("X", "NOFIELD"), f.table), ExpressionError);
    // "UNKNOWN" has no ">0", so TestKeys::make throws.
    EXPECT_THROW(f.cdx->createTag(spec("X", "NAME", "UNKNOWN"), f.table), ExpressionError);
    EXPECT_THROW(f.cdx->deleteTag("X"), Error);
    EXPECT_EQ(f.bytes(), before);
}

TEST(CdxWrite, TagWhoseKeyCannotBeComputedStopsWritesButStillReads) {
    Fixture f;
    f.append("A", 1);
    f.cdx->createTag(spec("NAME", "NAME"), f.table);
    // blind knows no fields, so every key maker it is asked for throws.
    test::TestKeys blind;  // knows no field: the tag's expression does not compile
    auto cdx = CdxFile::open(f.fs.open("t.cdx", OpenMode::ReadWrite), blind);
    EXPECT_FALSE(cdx->tag(0).maintainable());
    EXPECT_EQ(cdx->tag(0).first()->recno, 1u);
    // A tag that cannot compute keys makes every record write throw.
    EXPECT_THROW(cdx->recordWritten(2, {}, MemoryTable::record("B", 1)), Error);
}

TEST(CdxWrite, SharedOpenersSeeEachOthersChanges) {
    Fixture f;
    f.append("B", 1);
    f.cdx->createTag(spec("NAME", "NAME"), f.table);
    // Dropping the creating opener leaves the two shared openers as the only users of the file.
    f.cdx.reset();
    IndexFileOptions shared{true, LockPolicy{}};
    auto one = CdxFile::open(f.fs.open("t.cdx", OpenMode::ReadWrite), *f.keys, shared);
    auto two = CdxFile::open(f.fs.open("t.cdx", OpenMode::ReadWrite), *f.keys, shared);
    EXPECT_EQ(two->tag(0).first()->recno, 1u);  // now cached by the second opener
    f.table.rows.push_back(MemoryTable::record("A", 2));
    one->recordWritten(2, {}, f.table.rows.back());
    // The new record "A" sorts before "B", so this shows the second opener rereads the changed
    // pages instead of using its cache.
    EXPECT_EQ(two->tag(0).first()->recno, 2u);
    EXPECT_EQ(two->changeCounter(), one->changeCounter());
    EXPECT_EQ(recnos(two->tag(0)), (std::vector<std::uint32_t>{2, 1}));
}

}  // namespace
}  // namespace xbase
