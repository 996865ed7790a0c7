// The bank-statement import's window and account list over the test books: what the user is
// shown, what a cancelled window leaves, and the digit grouping of account numbers.

#include "kvo/import/bank_statements.h"

#include "import_fixture.h"
#include "kvo/import/bank_accounts.h"
#include "kvo/store/fields.h"

namespace kvo {
namespace {

using test::ImportFixture;

TEST(GroupDigitsTest, KeepsDigitsInGroupsOfFourEachFollowedByABlank) {
    const std::pair<const char*, const char*> cases[] = {
        {"SI56 0110-0000-0000-123", "5601 1000 0000 0012 3"},
        {"12-345678", "1234 5678 "},
        {"NLB d.d.", ""},
        {"", ""},
    };
    for (const auto& [text, grouped] : cases)
        EXPECT_EQ(groupDigits(text), grouped) << text;
}

class BankStatementTest : public ImportFixture {
  protected:
    void openStatements(books::CompanyOptions company = {}) {
        open(std::move(company));
        for (SourceTable t : {SourceTable::Ptxt, SourceTable::Knzr}) {
            source->open(t);
            source->table(t).setOrder(std::size_t{1});
        }
    }
};

// The company's last line in mark and date order is the main account's ("Z" sorts after the
// digits), so its date is the proposed start even though account "1" has a later one.
TEST_P(BankStatementTest, TheWindowListsTheClientsAccountsAndACancelLeavesTheBooksAsTheyWere) {
    books::CompanyOptions company;
    company.extraRecords["KNZR"] = {
        {{"KNZROZNA", "Z"}, {"KNZRDATI", "10.02.2024"}, {"KNZRZAPO", "4"}},
        {{"KNZROZNA", "1"}, {"KNZRDATI", "20.02.2024"}, {"KNZRZAPO", "9"}},
    };
    openStatements(company);
    ui.queueStatements({false, {}});
    DocumentBatches batches(*ctx);
    dodajknzr(*ctx, batches);

    ASSERT_EQ(ui.statementSelections().size(), 1u);
    const StatementSelection& shown = ui.statementSelections()[0];
    EXPECT_EQ(shown.dates.from, xbase::Date::fromYmd(2024, 2, 10));
    EXPECT_EQ(shown.dates.to, xbase::Date::fromYmd(2024, 3, 15));
    // The bank is characters 46 to 69 of the client's text: a longer name is cut.
    std::vector<std::string> rows;
    for (const StatementAccount& a : shown.accounts) {
        EXPECT_TRUE(a.sel) << a.ozna;
        rows.push_back(a.ozna + "|" + a.banka + "|" + a.trr + "|" + a.trr2);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "Z|NLB d.d.|02010-0012345678|SI56 0201 0001 2345 678",
                        "1|Nova KBM d.d.|04001-0045678901|SI56 0400 1004 5678 901",
                        "2|Banka Intesa Sanpaolo d.|10100-0034567890|SI56 1010 0003 4567 890",
                        "B|Gotovinska blagajna||",
                    }));

    // Cancelled: no line, no log header; the new account was placed before the window.
    EXPECT_EQ(service(BookTable::Knzr).recordCount(), 2u);
    for (const std::string& line : ui.runLog())
        EXPECT_EQ(line.find("žiro"), std::string::npos) << line;
    xbase::IndexedTable& knzr = data.table(BookTable::Knzr);
    EXPECT_EQ(knzr.currentOrder(), 1u);
    EXPECT_EQ(knzr.orderPosition("KNZRINDX"), 1u);
    const std::string ext = GetParam() == std::string("ABC24._P") ? "knzrtmp.cdx" : "knzrtmp.nsx";
    EXPECT_FALSE(std::filesystem::exists(data.companyDir() / ext));
    xbase::DbfTable& ptxt = service(BookTable::Ptxt);
    EXPECT_TRUE(ptxt.seek("PERS999ZIR2"));

    std::vector<std::string> statuses;
    for (const auto& call : ui.callsOf(ScriptedUi::CallKind::StatusText))
        statuses.push_back(call.text);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Branje podatkov o TRR iz podatkov stranke...",
                                                  "Polnjenje podatkov o TRR iz podatkov servisa...",
                                                  "Kreiranje začasnega indeksa...", ""}));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, BankStatementTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo
