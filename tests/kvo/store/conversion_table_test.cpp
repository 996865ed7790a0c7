/*
 * Checks the conversion table for both index kinds. It covers creating the table with its three
 * tags, storing and finding entries by kind and source, and deleted records staying gone after a
 * reopen. It also covers refusing to open a table another handle holds, and writing the in-memory
 * caches to the table and reading them back. Each test gets its own empty temp folder, and the
 * fixture's ConversionCaches is filled by the tests that need it.
 */
#include "kvo/store/conversion_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "xbase/error.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;

class ConversionTableTest : public ::testing::TestWithParam<IndexKind> {
  protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir = fs::temp_directory_path() / ("kvo-konv-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    ConversionCaches caches;
};

TEST_P(ConversionTableTest, NewTableHasTheThreeTagsAndEmptyCaches) {
    ConversionTable konv;
    // A leftover entry that loading must clear.
    caches.vprokonv.append({std::string("01"), std::string("05")});
    // On a folder without kvokonv.dbf, the call creates the table, answers true, empties the
    // caches and leaves the table closed.
    EXPECT_TRUE(konv.openAndLoadCaches(dir, GetParam(), caches));
    EXPECT_TRUE(caches.vprokonv.empty());
    EXPECT_FALSE(konv.isOpen());
    EXPECT_TRUE(fs::exists(dir / "kvokonv.dbf"));
    // Opening the table just created answers false.
    EXPECT_FALSE(konv.open(dir, GetParam()));
    // There are three tags: KVODEST at position 3, and the tag at position 1 keyed on kind then
    // source.
    EXPECT_EQ(konv.table().orderCount(), 3u);
    EXPECT_EQ(konv.table().orderPosition("KVODEST"), 3u);
    EXPECT_EQ(konv.table().orderAt(1)->keyExpression(), "KVOCTRL+KVOSOUR");
}

TEST_P(ConversionTableTest, EntriesSurviveReopeningAndDeletedOnesArePackedAway) {
    ConversionTable konv;
    konv.open(dir, GetParam());
    konv.addDocument("RACN", "240001", "240101", xbase::Date::fromYmd(2024, 2, 3));
    konv.addCode("POPA", "0012 ", "0345");
    konv.addCode("POPA", "00123", "0999");
    EXPECT_EQ(konv.find("RACN", "240001"), "240101");
    EXPECT_EQ(konv.find("POPA", "0012 "), "0345");  // the blank keeps 0012 from matching 00123
    EXPECT_EQ(konv.find("STRO", "240001"), std::nullopt);
    ASSERT_EQ(konv.find("POPA", "00123"), "0999");
    // The find above left the record pointer on 00123, so that record is the one deleted.
    konv.table().table().deleteRecord();
    konv.table().table().commit();
    konv.close();
    konv.open(dir, GetParam());
    // Two of the three added records remain after reopening, so the deleted one is gone from the
    // file.
    EXPECT_EQ(konv.table().table().recordCount(), 2u);
    EXPECT_EQ(konv.find("RACN", "240001"), "240101");
    EXPECT_EQ(konv.find("POPA", "00123"), std::nullopt);
}

TEST_P(ConversionTableTest, AHeldTableStopsTheRebuildBeforeTheIndexIsDeleted) {
    ConversionTable konv;
    konv.open(dir, GetParam());
    konv.close();
    const fs::path index = dir / ("kvokonv" + indexExtension(GetParam()));
    ASSERT_TRUE(fs::exists(index));
    {
        // Another program has the table open (shared).
        xbase::DbfOptions options;
        // A read-write handle with the parameter's lock family plays the other program.
        options.mode = xbase::OpenMode::ReadWrite;
        options.family =
            GetParam() == IndexKind::Cdx ? xbase::LockFamily::Cdx : xbase::LockFamily::Nsx;
        auto other = xbase::DbfTable::open(dir / "kvokonv.dbf", options);
        try {
            konv.open(dir, GetParam());
            ADD_FAILURE() << "opened a table another program holds";
        } catch (const xbase::Error& e) {
            // The error must name the table that is held.
            EXPECT_NE(std::string(e.what()).find("kvokonv.dbf"), std::string::npos) << e.what();
        }
        // The index file is still present after the refused open.
        EXPECT_TRUE(fs::exists(index));
    }
    // Once the other handle closes at the end of the scope, open succeeds with all three tags.
    EXPECT_FALSE(konv.open(dir, GetParam()));
    EXPECT_EQ(konv.table().orderCount(), 3u);
}

TEST_P(ConversionTableTest, CachesRoundTripThroughTheTable) {
    ConversionTable konv;
    konv.open(dir, GetParam());
    caches.vprokonv.append({std::string("01"), std::string("05")});
    caches.vprokonv.append({std::string("02"), std::string("")});
    caches.vprokonv_z.append(
        {std::string(" "), std::string(""), std::string("03"), std::string("07")});
    caches.vprokonv_z.append(
        {std::string("1"), std::string("Z"), std::string("04"), std::string("08")});
    caches.vdokkonv.append({std::string("RA"), std::string("IR"), true});
    caches.vdokkonv.append({std::string("AV"), std::string("AV"), false});
    konv.storeCaches(caches);
    // Trace for the first row: the blank " " is stored as "*" and the empty "" as "Z", followed by
    // the source 03, giving the key *Z03. The second row gives 1Z04.
    EXPECT_EQ(konv.find("VPRZ", "*Z03"), "07");  // no identifier and no account mark
    EXPECT_EQ(konv.find("VPRZ", "1Z04"), "08");
    konv.close();

    ConversionCaches loaded;
    konv.openAndLoadCaches(dir, GetParam(), loaded);
    EXPECT_EQ(loaded.vprokonv.size(), 2u);
    EXPECT_EQ(cnvvp(loaded, "01"), "05");
    EXPECT_EQ(cnvvp(loaded, "02"), "02");  // mapped to nothing: unchanged
    EXPECT_EQ(cnvvp(loaded, "09"), "09");
    EXPECT_EQ(cnvvp(loaded, "  "), "  ");
    EXPECT_EQ(cnvvd(loaded, "RA"), "IR");
    // jeprenosvd returns the stored flag, and true for a code not in the cache.
    EXPECT_TRUE(jeprenosvd(loaded, "RA"));
    EXPECT_FALSE(jeprenosvd(loaded, "AV"));
    EXPECT_TRUE(jeprenosvd(loaded, "XX"));
    ASSERT_EQ(loaded.vprokonv_z.size(), 2u);
    // Ordered by vprzByIdZrIz, the blank row comes first.
    const auto first = *loaded.vprokonv_z.ordered(loaded.vprzByIdZrIz).begin();
    EXPECT_EQ(loaded.vprokonv_z.text(first, 0), " ");  // "*" reads back as a blank
    // The empty column reads back as Z, not as empty.
    EXPECT_EQ(loaded.vprokonv_z.text(first, 1), "Z");
    EXPECT_EQ(loaded.vprokonv_z.text(first, 2), "03");

    // Storing again replaces the kinds instead of adding to them.
    konv.open(dir, GetParam());
    konv.storeCaches(loaded);
    konv.close();
    konv.open(dir, GetParam());
    // Two rows of each of the three caches give 6 records; adding instead of replacing would give
    // 12.
    EXPECT_EQ(konv.table().table().recordCount(), 6u);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ConversionTableTest,
                         ::testing::Values(IndexKind::Cdx, IndexKind::Nsx), [](const auto& param) {
                             // The suffix names the index kind.
                             return param.param == IndexKind::Cdx ? std::string("Cdx")
                                                                  : std::string("Nsx");
                         });

}  // namespace
}  // namespace kvo
