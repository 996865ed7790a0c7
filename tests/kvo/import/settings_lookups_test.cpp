// What the settings dialog reads from both sides during a run: the tariffs of the VAT choice
// and the rows that "Dopolnitev konverzijske tabele" shows.

#include "kvo/import/settings_lookups.h"

#include "import_fixture.h"
#include "kvo/import/vat_materials.h"

namespace kvo {
namespace {

using test::ImportFixture;

class SettingsLookupsTest : public ImportFixture {};

TEST_P(SettingsLookupsTest, TariffsOfBothSidesWithTheServiceMaterials) {
    open();
    ASSERT_TRUE(tariffChoiceAvailable(data, source.get()));
    EXPECT_FALSE(tariffChoiceAvailable(data, nullptr));
    const auto client = clientTariff(*source, "9982");
    ASSERT_TRUE(client.has_value());
    EXPECT_DOUBLE_EQ(client->rate, 9.5);
    EXPECT_EQ(clientTariff(*source, "9983"), std::nullopt);  // the client lacks it
    EXPECT_EQ(clientTariff(*source, "    "), std::nullopt);

    EXPECT_EQ(serviceTariffs(data).front().services, "");  // no tariff materials yet
    VatMaterials(*ctx).checkddv();
    const auto tariffs = serviceTariffs(data);
    ASSERT_EQ(tariffs.size(), 9u);
    EXPECT_EQ(tariffs[0].tariff.code, "9981");
    EXPECT_DOUBLE_EQ(tariffs[0].tariff.rate, 22);
    EXPECT_FALSE(tariffs[0].services.empty());
    EXPECT_NE(tariffs[0].services, tariffs[0].goods);
    EXPECT_NE(tariffs[0].goods, tariffs[0].products);
    EXPECT_EQ(tariffs[8].tariff.code, "9989");
}

TEST_P(SettingsLookupsTest, CompletionRowsFollowTheCacheWithBothSidesDescribed) {
    open();
    ASSERT_TRUE(transactionTypesAvailable(data, source.get()));
    ConversionCaches& caches = data.caches();
    caches.vprokonv.append({std::string("12"), std::string("11")});
    caches.vprokonv.append({std::string("01"), std::string("02")});
    caches.vprokonv.append({std::string("77"), std::string("99")});
    EXPECT_EQ(companyKindOf(data.table(BookTable::Pers)), "P");

    const auto rows = conversionCompletionRows(data, *source, caches, "P", "P");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].vproiz, "01");  // in the cache's order
    EXPECT_EQ(rows[0].izopis, "Prodaja blaga");
    EXPECT_FALSE(rows[0].novo);
    EXPECT_EQ(rows[0].vopis, "Prodaja storitev");
    EXPECT_EQ(rows[0].vfpro, "762000");
    EXPECT_EQ(rows[1].izopis, "Najemnine");
    EXPECT_EQ(rows[1].vopis, "Storitve dobaviteljev");
    EXPECT_EQ(rows[2].izopis, "");  // neither side knows 77 > 99
    EXPECT_TRUE(rows[2].novo);
    EXPECT_EQ(rows[2].vopis, "");

    // A service without types of its firm kind gives no rows.
    EXPECT_TRUE(conversionCompletionRows(data, *source, caches, "X", "P").empty());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, SettingsLookupsTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo
