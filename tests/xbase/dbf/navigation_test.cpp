// Navigation through natural order and through ascending and descending orders, with hidden
// deleted records, scopes and seeks.

#include <gtest/gtest.h>

#include <cstring>

#include "memory_order.h"
#include "xbase/dbf/dbf_table.h"
#include "xbase/error.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

using testing::MemoryOrder;

// Each test starts from a fresh in-memory table of seven records. Its codes include a repeated
// 0001, a blank code and a deleted 0005, so orders have equal keys, a key that sorts before the
// digits, and a hidden entry to step over.
class NavigationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DbfOptions options;
        options.fileSystem = &fs;
        options.mode = OpenMode::Exclusive;
        table = DbfTable::create("NAV.DBF", {{"CODE", 'C', 4, 0}, {"AMT", 'N', 8, 2}}, options);
        // Record numbers 1..7; record 5 is deleted.
        const char* codes[] = {"0003", "0001", "0002", "0001", "0005", "0010", "    "};
        const double amounts[] = {3, 1, 2, -1, 5, 10, 0};
        for (int i = 0; i < 7; ++i) {
            table->append();
            table->setText(1, codes[i]);
            table->setNumber(2, amounts[i]);
        }
        table->commit();
        table->go(5);
        table->deleteRecord();
        table->commit();
    }

    // Record bytes 1 to 4 hold CODE, since byte 0 is the deletion flag. Record 7's four spaces
    // sort before every digit, so it leads ascending orders.
    MemoryOrder::KeyFn codeKey() {
        return [](std::string_view r) { return std::string(r.substr(1, 4)); };
    }

    // Record numbers met walking forward from the top (or back from the bottom).
    std::vector<std::uint32_t> walk(bool backward = false) {
        std::vector<std::uint32_t> out;
        if (!backward) {
            for (table->goTop(); !table->eof(); table->skip())
                out.push_back(table->recno());
        } else {
            for (table->goBottom(); !table->eof() && !table->bof(); table->skip(-1))
                out.push_back(table->recno());
        }
        return out;
    }

    using Recnos = std::vector<std::uint32_t>;
    MemoryFileSystem fs;
    std::unique_ptr<DbfTable> table;
};

TEST_F(NavigationTest, NaturalOrderHidesDeletedUnlessShown) {
    EXPECT_EQ(walk(), (Recnos{1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(walk(true), (Recnos{7, 6, 4, 3, 2, 1}));
    table->setShowDeleted(true);
    EXPECT_EQ(walk(), (Recnos{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(NavigationTest, EndsAndGoBehaveAsInXbase) {
    table->goTop();
    table->skip(-1);
    EXPECT_TRUE(table->bof());
    EXPECT_EQ(table->recno(), 1u);
    table->goBottom();
    table->skip();
    EXPECT_TRUE(table->eof());
    // Skipping past the last record leaves recno at the record count plus one (7 + 1).
    EXPECT_EQ(table->recno(), 8u);
    EXPECT_EQ(table->getText(1), "");  // the blank record at the end
    table->skip(-1);
    EXPECT_EQ(table->recno(), 7u);
    // From record 7, three steps back meet 6, 4 and 3, since deleted record 5 is not counted.
    table->skip(-3);
    EXPECT_EQ(table->recno(), 3u);
    table->go(5);  // go reaches deleted records
    EXPECT_FALSE(table->eof());
    EXPECT_TRUE(table->deleted());
    EXPECT_EQ(table->getText(1), "0005");
    table->go(99);
    EXPECT_TRUE(table->eof());
    // With the cursor beyond the table there is no record to edit, so edit throws.
    EXPECT_THROW(table->edit(), Error);
}

TEST_F(NavigationTest, OrdersWalkTheirKeysBothWays) {
    MemoryOrder up(*table, codeKey(), 4);
    MemoryOrder down(*table, codeKey(), 4, true);
    table->setOrder(&up);
    // The ascending keys run blank (7), 0001 (2, then 4), 0002 (3), 0003 (1) and 0010 (6); 0005 is
    // on deleted record 5 and is skipped. The descending order gives exactly the ascending walk
    // backwards, equal keys included.
    EXPECT_EQ(walk(), (Recnos{7, 2, 4, 3, 1, 6}));
    EXPECT_EQ(walk(true), (Recnos{6, 1, 3, 4, 2, 7}));
    table->setOrder(&down);
    EXPECT_EQ(walk(), (Recnos{6, 1, 3, 4, 2, 7}));
    table->setOrder(nullptr);
    EXPECT_EQ(walk(), (Recnos{1, 2, 3, 4, 6, 7}));
}

TEST_F(NavigationTest, SeekFindsPrefixesAndSoftSeekStopsOnTheNextKey) {
    MemoryOrder up(*table, codeKey(), 4);
    MemoryOrder down(*table, codeKey(), 4, true);
    struct Case {
        MemoryOrder* order;
        const char* text;
        bool soft;
        bool found;
        std::uint32_t recno;  // 8 = eof
    };
    for (const Case c : {
             // The prefix 00 finds the first 0001. An exact miss leaves the cursor at eof, while a
             // soft miss stops on the next live key. An exact hit on the deleted 0005 counts as
             // not found, and the empty prefix finds the first key. In the descending order, the
             // next key after a soft miss is the lower one, 0003.
             Case{&up, "0001", false, true, 2},
             Case{&up, "00", false, true, 2},
             Case{&up, "0002", false, true, 3},
             Case{&up, "0004", false, false, 8},
             Case{&up, "0004", true, false, 6},  // 0005 is deleted, so 0010
             Case{&up, "0005", false, false, 8},
             Case{&up, "9", true, false, 8},
             Case{&up, "", false, true, 7},
             Case{&down, "0001", false, true, 4},
             Case{&down, "0004", true, false, 1},
             Case{&down, "0010", false, true, 6},
         }) {
        table->setOrder(c.order);
        EXPECT_EQ(table->seek(c.text, c.soft), c.found) << c.text;
        EXPECT_EQ(table->found(), c.found);
        EXPECT_EQ(table->recno(), c.recno) << c.text << (c.order == &down ? " descending" : "");
    }
    table->setOrder(nullptr);
    EXPECT_THROW(table->seek("0001"), Error);
}

TEST_F(NavigationTest, SeeksNumbersAndDatesInTheirKeyForm) {
    // The same 8-byte form the index files use: 1.0 is 0xBFF0000000000000.
    MemoryOrder amounts(
        *table,
        [](std::string_view r) {
            // AMT occupies record bytes 5 to 12. Negative values have all bits inverted and the
            // others get the sign bit set, so the bytes compare like the numbers: -1.0 becomes
            // 0x400FFFFFFFFFFFFF and 0.0 becomes 0x8000000000000000, both below 1.0's key.
            const double v = std::stod(std::string(r.substr(5, 8)));
            std::uint64_t bits;
            std::memcpy(&bits, &v, 8);
            bits = v < 0 ? ~bits : bits | (std::uint64_t{1} << 63);
            std::string key(8, '\0');
            for (int i = 0; i < 8; ++i)
                key[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * (7 - i)));
            return key;
        },
        8, false, 'N');
    table->setOrder(&amounts);
    EXPECT_EQ(walk(), (Recnos{4, 7, 2, 3, 1, 6}));
    EXPECT_TRUE(table->seek(-1.0));
    EXPECT_EQ(table->recno(), 4u);
    EXPECT_TRUE(table->seek(10.0));
    EXPECT_EQ(table->recno(), 6u);
    // No key is 4. The next is 5.0 on deleted record 5, so the soft seek stops on 10.0 and reports
    // not found.
    EXPECT_FALSE(table->seek(4.0, true));
    EXPECT_EQ(table->recno(), 6u);
    // A seek value must match the order's key type 'N', so text and dates are refused.
    EXPECT_THROW(table->seek("0001"), Error);
    EXPECT_THROW(table->seek(Date::fromYmd(2024, 1, 1)), Error);
}

TEST_F(NavigationTest, ScopeLimitsTheOrderByKeyPrefix) {
    MemoryOrder up(*table, codeKey(), 4);
    MemoryOrder down(*table, codeKey(), 4, true);
    struct Case {
        MemoryOrder* order;
        const char* low;
        const char* high;
        Recnos forward;
    };
    for (const Case& c : {
             // Bounds are inclusive key prefixes, and an empty bound leaves that side open. They
             // bound key values, not walk direction: in the descending order, 0002 to open still
             // keeps keys from 0002 up, walked as 0010, 0003, 0002.
             Case{&up, "0001", "0002", {2, 4, 3}}, Case{&up, "", "0002", {7, 2, 4, 3}},
             Case{&up, "0002", "", {3, 1, 6}}, Case{&up, "0003", "0003", {1}},
             Case{&up, "0004", "0009", {}},  // only the deleted 0005
             Case{&up, "00", "00", {2, 4, 3, 1, 6}}, Case{&down, "0001", "0002", {3, 4, 2}},
             Case{&down, "0002", "", {6, 1, 3}}, Case{&up, " ", " ", {7, 2, 4, 3, 1, 6}},  // clears
             Case{&up, "", "", {7, 2, 4, 3, 1, 6}},                                        // clears
         }) {
        table->setOrder(c.order);
        table->setScope(c.low, c.high);
        EXPECT_EQ(walk(), c.forward) << c.low << ".." << c.high;
        Recnos backward(c.forward.rbegin(), c.forward.rend());
        EXPECT_EQ(walk(true), backward) << c.low << ".." << c.high;
    }
    table->setOrder(&up);
    table->setScope("0002", "0003");
    EXPECT_TRUE(table->seek("0003"));
    // 0001 lies below the scope, so an exact seek fails. A soft seek stops on the scope's first
    // record, 3 (0002), and a soft seek beyond the top reaches eof.
    EXPECT_FALSE(table->seek("0001"));  // outside the scope
    EXPECT_TRUE(table->seek("0001", true) == false && table->recno() == 3u);
    EXPECT_FALSE(table->seek("0010", true));
    EXPECT_TRUE(table->eof());
}

TEST_F(NavigationTest, ChangedKeysMoveTheCursorWithTheRecord) {
    MemoryOrder up(*table, codeKey(), 4);
    table->setOrder(&up);
    // Record 3 gets key 0011 and is posted. The order's listener re-sorts it to the end and the
    // cursor stays on record 3, so the next skip gives eof, and skipping back meets 3 and then 6
    // (0010).
    ASSERT_TRUE(table->seek("0002"));
    table->setText(1, "0011");
    table->post();
    table->skip();
    EXPECT_TRUE(table->eof());  // 0011 is the last key now
    table->skip(-1);
    EXPECT_EQ(table->recno(), 3u);
    table->skip(-1);
    EXPECT_EQ(table->recno(), 6u);
}

}  // namespace
}  // namespace xbase
