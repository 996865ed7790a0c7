// The client's transaction types the package uses, the service's proposals, and what
// "Zapiši" stores.

#include "kvo/import/transaction_types.h"

#include "import_fixture.h"
#include "kvo/store/fields.h"

namespace kvo {
namespace {

using test::ImportFixture;

class TransactionTypeTest : public ImportFixture {
  protected:
    void openOldClientTypes(books::PackageOptions package = {}) {
        package.withVstrVari = false;  // no variants: every type counts as variant blank
        open({}, package);
    }
};

TEST_P(TransactionTypeTest, UsedTypesAreProposedAndAStoredOneIsNotNew) {
    books::PackageOptions package;
    // 03 only in the fourth type field of an invoice.
    package.extraRecords["RACN"] = {
        {{"RACNCTRL", "240009"}, {"RACNDATU", "20.01.2024"}, {"RACNVRPQ", "03"}}};
    package.extraRecords["VSTR"] = {
        {{"VSTRFIRM", "P"}, {"VSTROZNA", "P"}, {"VSTRCTRL", "03"}, {"VSTROPIS", "Prodaja v EU"}},
        {{"VSTRFIRM", "P"}, {"VSTROZNA", "P"}, {"VSTRCTRL", "99"}, {"VSTROPIS", "Neuporabljen"}}};
    openOldClientTypes(package);
    data.conversion().storeTransactionTypes({{"02", "01"}, {"99", "10"}}, data.caches());

    const TransactionTypeCheck check = checkprometi(*ctx, false);
    std::map<std::string, TransactionTypeRow> rows;
    for (const auto& r : check.rows)
        rows[r.vproiz] = r;
    EXPECT_TRUE(check.unresolved);
    ASSERT_EQ(rows.count("03"), 1u);
    EXPECT_TRUE(rows["03"].novo);
    EXPECT_EQ(rows["03"].vprov, "03");
    EXPECT_EQ(rows["03"].vfpro, "763000");
    // A stored conversion keeps the row, not new; the service's same code is proposed anyway.
    EXPECT_FALSE(rows["02"].novo);
    EXPECT_EQ(rows["02"].vprov, "02");
    // Stored but unused: stays without making the check true by itself.
    ASSERT_EQ(rows.count("99"), 1u);
    EXPECT_FALSE(rows["99"].novo);

    storeTransactionTypes(ctx->data, check.rows);
    EXPECT_EQ(cnvvp(data.caches(), "02"), "02");
    EXPECT_EQ(cnvvp(data.caches(), "03"), "03");
}

TEST_P(TransactionTypeTest, TheButtonShowsTheUsedTypesAndStoresTheAnswer) {
    openOldClientTypes();
    ui.queueTypes(false);
    showTransactionTypes(*ctx);
    ASSERT_EQ(ui.typeDialogs().size(), 1u);
    std::vector<std::string> shown;
    for (const auto& r : ui.typeDialogs()[0])
        shown.push_back(r.vproiz + ">" + r.vprov);
    EXPECT_EQ(shown, (std::vector<std::string>{"01>01", "02>02", "10>10", "11>11"}));
    EXPECT_FALSE(storedTransactionType(data.caches(), "01").has_value());  // "Ne zapiši"
    showTransactionTypes(*ctx);                                            // "Zapiši", the default
    EXPECT_EQ(storedTransactionType(data.caches(), "01").value_or(""), "01");
}

TEST_P(TransactionTypeTest, APackageWithoutTypesHasNoRows) {
    books::PackageOptions package;
    package.omitTables = {"VSTR"};
    open({}, package);
    const TransactionTypeCheck check = checkprometi(*ctx, true);
    EXPECT_TRUE(check.rows.empty());
    EXPECT_FALSE(check.unresolved);
}

// The choice window's list: the company's firm kind, transaction types only, every variant.
TEST_P(TransactionTypeTest, TheChoiceListsTransactionTypesOfTheFirmKindOnly) {
    for (const bool withVari : {false, true}) {
        SCOPED_TRACE(withVari ? "VSTRVARI" : "no VSTRVARI");
        books::CompanyOptions company;
        company.withVstrVari = withVari;
        // Another variant's type: it sorts first where the key holds the variant.
        company.extraRecords["VSTR"] = {{{"VSTRFIRM", "P"},
                                         {"VSTRVARI", "0000"},
                                         {"VSTROZNA", "P"},
                                         {"VSTRCTRL", "20"},
                                         {"VSTROPIS", "Drugi obrat"}}};
        open(company);
        const auto types = serviceTransactionTypes(data, "P");
        std::vector<std::string> codes;
        for (const ServiceTransactionType& t : types)
            codes.push_back(t.vstrctrl);
        const std::vector<std::string> expected =
            withVari ? std::vector<std::string>{"20", "01", "02", "03", "10", "11"}
                     : std::vector<std::string>{"01", "02", "03", "10", "11", "20"};
        EXPECT_EQ(codes, expected);
        const ServiceTransactionType& eu = types[withVari ? 3 : 2];
        EXPECT_EQ(eu.vstropis, "Prodaja v EU");
        EXPECT_EQ(eu.vstrfpro, "763000");
        EXPECT_EQ(eu.vstrmpro, "121000");
        // The scope is gone afterwards: the other firm kind's record is reachable again.
        EXPECT_TRUE(service(BookTable::Vstr).seek(withVari ? "O0001P01" : "OP01"));
        data.closeAllTables();
        EXPECT_TRUE(serviceTransactionTypes(data, "P").empty());
        TearDown();
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TransactionTypeTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo
