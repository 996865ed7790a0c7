// kvo-batch --company FOLDER end to end for bank statements: the client's accounts mapped to
// the company's, the lines of the chosen accounts and dates added with running statement
// numbers and balances, the opening records' totals, the invoices the lines pay, and a second
// import of the same package.

#include "import_fixture.h"

namespace kvo::batch {
namespace {

namespace fs = std::filesystem;
using books::Row;
using test::Record;
using test::records;

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// One company line as the tests compare it.
struct Line {
    std::string mark, date, number, debit, credit, balance;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << l.mark << " " << l.date << " #" << l.number << " -" << l.debit << " +" << l.credit
              << " =" << l.balance;
}

class KnzrImportTest : public test::ImportTest {
  protected:
    // The company's books with bank statements switched on.
    void buildStatementBooks(books::CompanyOptions options = {}) {
        buildBooks(std::move(options));
        setting("knzr", "1");
    }

    // Imports with the statement dates of the package (the proposed "from" is this year's
    // first day when the company has no lines yet).
    int importStatements(const fs::path& zip,
                         const std::string& answer =
                             "statements ok "
                             "from=01.01.2024",
                         std::vector<std::string> more = {}) {
        more.insert(more.end(), {"--answers", writeAnswers(answer + "\n")});
        return import(zip, more);
    }

    std::vector<Record> knzr() { return table("KNZR.DBF"); }

    // The statement lines of the company in record order, opening records left out.
    std::vector<Line> lines() {
        std::vector<Line> out;
        for (const Record& r : knzr()) {
            if (trimmed(r.at("KNZRZAPO")) != "0")
                out.push_back(line(r));
        }
        return out;
    }
    static Line line(const Record& r) {
        return {r.at("KNZROZNA"),          r.at("KNZRDATI"),          trimmed(r.at("KNZRZAPO")),
                trimmed(r.at("KNZRVBRE")), trimmed(r.at("KNZRVDOB")), trimmed(r.at("KNZRSTAN"))};
    }
    // The opening record of account `mark`.
    std::optional<Line> opening(const std::string& mark) {
        std::optional<Line> found;
        for (const Record& r : knzr()) {
            if (r.at("KNZROZNA") == mark && trimmed(r.at("KNZRZAPO")) == "0" &&
                trimmed(r.at("KNZRZAPZ")) == "0") {
                EXPECT_FALSE(found) << "two opening records of " << mark;
                found = line(r);
            }
        }
        return found;
    }
    std::vector<Record> accountTexts() {
        std::vector<Record> out;
        for (const Record& r : table("PTXT.DBF")) {
            if (r.at("PTXTOZNA") == "PERS")
                out.push_back(r);
        }
        return out;
    }
    const Record* lineOn(const std::vector<Record>& rows, const std::string& mark,
                         const std::string& date) {
        for (const Record& r : rows) {
            if (r.at("KNZROZNA") == mark && r.at("KNZRDATI") == date)
                return &r;
        }
        return nullptr;
    }
    void verifyStatementIndexes() {
        verifyIndexes();
        verifyIndex("KNZR.DBF", "knzrindx");
        verifyIndex("PTXT.DBF", "ptxtindx");
    }

    static Row account(const std::string& slot, const std::string& number) {
        return {{"PTXTOZNA", "PERS"}, {"PTXTOZN1", "999"},  {"PTXTCTRL", "ZIR" + slot},
                {"PTXTINDX", slot},   {"PTXTTEXT", number}, {"PTXTTEX1", "Banka " + slot}};
    }
};

TEST_P(KnzrImportTest, LinesLandPerAccountWithRunningNumbersBalancesAndOpeningTotalsOnce) {
    buildStatementBooks();
    const fs::path zip = zipPackage();
    EXPECT_LE(importStatements(zip), 1) << err.str() << out.str();
    const std::string log = out.str();
    EXPECT_NE(log.find("\nPrenos podatkov o žiro računih\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Žiro računi : 8\n"), std::string::npos) << log;

    // The main account ("0") is PERSRAC1, "1" is the company's ZIR1, "2" gets the free slot 2.
    // Accounts "Z" and "1" interleave by date and keep their own numbers and balances; the
    // line with statement number 0 stays out.
    const std::vector<Line> expected{
        {"B", "20240116", "1", "0.00", "109.80", "109.80"},
        {"Z", "20240122", "1", "0.00", "1464.00", "1464.00"},
        {"1", "20240123", "1", "0.00", "500.00", "500.00"},
        {"Z", "20240125", "2", "1220.00", "0.00", "244.00"},
        {"1", "20240126", "2", "12.50", "0.00", "487.50"},
        {"2", "20240127", "1", "0.00", "300.00", "300.00"},
        {"Z", "20240129", "3", "0.00", "200.00", "444.00"},
        {"Z", "20240129", "4", "50.00", "0.00", "394.00"},
    };
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(opening("Z"), (Line{"Z", "", "0", "1270.00", "1664.00", "394.00"}));
    EXPECT_EQ(opening("1"), (Line{"1", "", "0", "12.50", "500.00", "487.50"}));
    EXPECT_EQ(opening("2"), (Line{"2", "", "0", "0.00", "300.00", "300.00"}));
    EXPECT_EQ(opening("B"), (Line{"B", "", "0", "0.00", "109.80", "109.80"}));

    std::map<std::string, std::string> partners;
    for (const Record& r : records(company() / "kvokonv.dbf", false)) {
        if (r.at("KVOCTRL") == "POPA")
            partners[r.at("KVOSOUR")] = r.at("KVODEST");
    }
    const auto rows = knzr();
    const Record* paid = lineOn(rows, "Z", "20240122");
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(paid->at("KNZRDVAL"), "");
    EXPECT_EQ(trimmed(paid->at("KNZRZAPZ")), "0");
    EXPECT_EQ(paid->at("KNZRAZUR"), "0");
    EXPECT_EQ(trimmed(paid->at("KNZRKNJI")), "99999");
    EXPECT_EQ(paid->at("KNZRSTEV"), "SI56 0400 1001 1122 233");
    EXPECT_EQ(paid->at("KNZRDATZ"), "20240121");
    EXPECT_EQ(paid->at("KNZRDATS"), "20240122");
    EXPECT_EQ(paid->at("KNZROPIS"), "Plačilo računa 240001");
    ASSERT_TRUE(partners.count("0001"));
    EXPECT_EQ(paid->at("KNZRPOPA"), partners["0001"]);
    EXPECT_EQ(paid->at("KNZRDOKU"), "R240001");
    EXPECT_EQ(paid->at("KNZRVRPR"), "01");
    EXPECT_EQ(paid->at("KNZRSYSD"), xbase::Date::today().dtos());
    EXPECT_EQ(paid->at("KNZRSYST").size(), 8u);
    // The received invoice it pays came over in the same run.
    EXPECT_EQ(lineOn(rows, "Z", "20240125")->at("KNZRDOKU"), "S240002");
    EXPECT_EQ(lineOn(rows, "1", "20240126")->at("KNZRPOPA"), "");

    // The new account is in the company's texts with the client's text.
    const auto texts = accountTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].at("PTXTCTRL"), "ZIR2");
    EXPECT_EQ(trimmed(texts[1].at("PTXTINDX")), "2");
    EXPECT_EQ(texts[1].at("PTXTTEXT").substr(0, 16), "10100-0034567890");
    EXPECT_EQ(texts[1].at("PTXTTEX1").substr(66), "SI56");
    // The temporary index is gone; the suite's index covers the new lines.
    EXPECT_FALSE(
        fs::exists(company() / (kind() == IndexKind::Cdx ? "knzrtmp.cdx" : "knzrtmp.nsx")));
    verifyStatementIndexes();

    // The same package again: every account and date is there already.
    EXPECT_LE(importStatements(zip), 1) << err.str();
    EXPECT_NE(out.str().find("Žiro računi : 0\n"), std::string::npos) << out.str();
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(opening("Z"), (Line{"Z", "", "0", "1270.00", "1664.00", "394.00"}));
    EXPECT_EQ(accountTexts().size(), 2u);
    verifyStatementIndexes();
}

// Where the lines of the client's account "2" (10100-0034567890) land, by the company's
// accounts.
TEST_P(KnzrImportTest, ClientAccountsMapToTheCompanysMainListedNewOrFullSlots) {
    struct Case {
        const char* name;
        std::vector<Row> companyAccounts;  // beside ZIR1 (the client's "1")
        std::string mark;                  // where the client's "2" lands
        std::size_t accounts;              // the company's account texts afterwards
    };
    std::vector<Row> full;
    for (int n = 2; n <= 9; ++n)
        full.push_back(account(std::to_string(n), "05100-00000000" + std::to_string(n)));
    const std::vector<Case> cases{
        {"listed under ZIR3", {account("3", "10100-0034567890")}, "3", 2},
        {"first free slot", {account("3", "05100-000000003")}, "2", 3},
        {"all nine taken", full, "Z", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "area");
        books::CompanyOptions options;
        options.extraRecords["PTXT"] = c.companyAccounts;
        buildStatementBooks(options);
        EXPECT_LE(importStatements(zipPackage()), 1) << err.str();
        const auto rows = knzr();
        const Record* transfer = lineOn(rows, c.mark, "20240127");
        ASSERT_NE(transfer, nullptr);
        EXPECT_EQ(trimmed(transfer->at("KNZRVDOB")), "300.00");
        // The main account's own lines and the listed account stay where they were.
        EXPECT_NE(lineOn(rows, "Z", "20240122"), nullptr);
        EXPECT_NE(lineOn(rows, "1", "20240123"), nullptr);
        EXPECT_EQ(accountTexts().size(), c.accounts);
        if (c.mark == "Z") {
            // Booked on the main account, it follows that account's numbering and balance.
            EXPECT_EQ(trimmed(transfer->at("KNZRZAPO")), "3");
            EXPECT_EQ(trimmed(transfer->at("KNZRSTAN")), "544.00");
        }
        verifyStatementIndexes();
    }
}

TEST_P(KnzrImportTest, AMarkThatIsNoAccountMarkIsPassedOverWithAnErrorLine) {
    buildStatementBooks();
    books::PackageOptions package;
    package.extraRecords["PTXT"] = {{{"PTXTOZNA", "PERS"},
                                     {"PTXTOZN1", "999"},
                                     {"PTXTCTRL", "ZIRX"},
                                     {"PTXTTEXT", "33000-0099988877"}}};
    package.extraRecords["KNZR"] = {{{"KNZROZNA", "X"},
                                     {"KNZRDATI", "24.01.2024"},
                                     {"KNZRZAPO", "1"},
                                     {"KNZRZAPZ", "1"},
                                     {"KNZRVDOB", "70.00"}}};
    EXPECT_EQ(importStatements(zipPackage(package)), 1) << err.str() << out.str();
    const std::string line =
        "NAPAKA! Žiro račun stranke 33000-0099988877 ima neveljavno "
        "oznako X, zato njegove postavke niso prenesene.";
    EXPECT_NE(out.str().find(line + "\n"), std::string::npos) << out.str();
    EXPECT_NE(test::readFile(newestErrorLog()).find("33000-0099988877"), std::string::npos);
    EXPECT_EQ(lines().size(), 8u);
    for (const Record& r : knzr())
        EXPECT_NE(r.at("KNZRDATI"), "20240124");
    EXPECT_EQ(accountTexts().size(), 2u);
}

// A foreign account number longer than the suite's 23 characters is found again by the next
// import, so its lines are not added a second time under a new slot.
TEST_P(KnzrImportTest, ALongAccountNumberIsFoundAgainOnTheNextImport) {
    buildStatementBooks();
    books::PackageOptions package;
    package.extraRecords["PTXT"] = {{{"PTXTOZNA", "PERS"},
                                     {"PTXTOZN1", "999"},
                                     {"PTXTCTRL", "ZIR3"},
                                     {"PTXTTEXT", "DE89 3704 0044 0532 0130 00"}}};
    package.extraRecords["KNZR"] = {{{"KNZROZNA", "3"},
                                     {"KNZRDATI", "24.01.2024"},
                                     {"KNZRZAPO", "1"},
                                     {"KNZRZAPZ", "1"},
                                     {"KNZRVDOB", "80.00"}}};
    const fs::path zip = zipPackage(package);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_LE(importStatements(zip), 1) << err.str();
        EXPECT_EQ(accountTexts().size(), 3u);
        EXPECT_EQ(lines().size(), 9u);
        EXPECT_NE(lineOn(knzr(), "3", "20240124"), nullptr);
    }
}

// The company has the main account's lines up to statement 7 of 25.01.2024: that date of that
// account stays out, the other lines continue its numbers and balance. The account not chosen
// and a cancelled window add nothing.
TEST_P(KnzrImportTest, ADatePresentExcludesThatAccountsLinesAndNumbersGoOn) {
    books::CompanyOptions options;
    options.extraRecords["KNZR"] = {
        {{"KNZROZNA", "Z"},
         {"KNZRZAPO", "0"},
         {"KNZRZAPZ", "0"},
         {"KNZRVBRE", "0"},
         {"KNZRVDOB", "1000.00"},
         {"KNZRSTAN", "1000.00"}},
        {{"KNZROZNA", "Z"},
         {"KNZRDATI", "25.01.2024"},
         {"KNZRZAPO", "7"},
         {"KNZRZAPZ", "1"},
         {"KNZRVBRE", "0"},
         {"KNZRVDOB", "1000.00"},
         {"KNZRSTAN", "1000.00"}},
    };
    buildStatementBooks(options);
    const fs::path zip = zipPackage();

    EXPECT_LE(importStatements(zip, "statements cancel"), 1) << err.str();
    EXPECT_EQ(out.str().find("Prenos podatkov o žiro računih"), std::string::npos);
    EXPECT_NE(out.str().find("Žiro računi : 0\n"), std::string::npos) << out.str();
    EXPECT_EQ(lines().size(), 1u);

    EXPECT_LE(importStatements(zip, "statements ok from=01.01.2024 skip=1"), 1) << err.str();
    EXPECT_NE(out.str().find("Žiro računi : 5\n"), std::string::npos) << out.str();
    const std::vector<Line> expected{
        {"Z", "20240125", "7", "0.00", "1000.00", "1000.00"},
        {"B", "20240116", "1", "0.00", "109.80", "109.80"},
        {"Z", "20240122", "8", "0.00", "1464.00", "2464.00"},
        {"2", "20240127", "1", "0.00", "300.00", "300.00"},
        {"Z", "20240129", "9", "0.00", "200.00", "2664.00"},
        {"Z", "20240129", "10", "50.00", "0.00", "2614.00"},
    };
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(opening("Z"), (Line{"Z", "", "0", "50.00", "2664.00", "2614.00"}));
    EXPECT_FALSE(opening("1"));
    verifyStatementIndexes();
}

// With a location difference the invoices are keyed by their shifted numbers; a line paying
// one finds it there and marks the company's invoice paid. Types convert per location and
// account with VVP_TRR.
TEST_P(KnzrImportTest, LinesPayTransferredInvoicesFoundUnderTheLocationShift) {
    books::CompanyOptions options;
    options.extraRecords["STRO"] = {{{"STROCTRL", "240017"}, {"STRODATU", "20.01.2024"}}};
    options.extraRecords["KVOKONV"] = {
        {{"KVOCTRL", "STRO"}, {"KVOSOUR", "243002"}, {"KVODEST", "240017"}},
        {{"KVOCTRL", "VPRZ"}, {"KVOSOUR", "2Z01"}, {"KVODEST", "07"}},
    };
    buildStatementBooks(options);
    setting("c_ID", "1,Trgovina,0;2,Bar,3000");
    setting("VVP_TRR", "1");
    // The received invoice stands in the books under a number of its own; the package's received
    // invoices stay out so that only the conversion entry links it.
    setting("stro", "0");
    books::PackageOptions package;
    package.extraRecords["RACN"] = {{{"RACNCTRL", "240004"},
                                     {"RACNDATU", "20.01.2024"},
                                     {"RACNPOPA", "0001"},
                                     {"RACNVDOK", "IR"},
                                     {"RACNZNES", "1000.00"},
                                     {"RACNDATP", "28.01.2024"},
                                     {"RACNZNEP", "1000.00"},
                                     {"RACNDATZ", "28.01.2024"},
                                     {"RACNZNEZ", "1000.00"}}};
    package.extraRecords["KNZR"] = {{{"KNZROZNA", "0"},
                                     {"KNZRDATI", "28.01.2024"},
                                     {"KNZRZAPO", "5"},
                                     {"KNZRZAPZ", "1"},
                                     {"KNZRVDOB", "1000.00"},
                                     {"KNZRDOKU", "R240004"},
                                     {"KNZRVRPR", "01"}}};
    const fs::path zip = zipPackage(package);
    EXPECT_LE(importStatements(zip, "statements ok from=01.01.2024", {"--location", "2"}), 1)
        << err.str() << out.str();

    const auto rows = knzr();
    const Record* invoiceLine = lineOn(rows, "Z", "20240128");
    ASSERT_NE(invoiceLine, nullptr);
    EXPECT_EQ(invoiceLine->at("KNZRDOKU"), "R243004");
    EXPECT_EQ(lineOn(rows, "Z", "20240122")->at("KNZRDOKU"), "R243001");
    EXPECT_EQ(lineOn(rows, "Z", "20240125")->at("KNZRDOKU"), "S240017");
    EXPECT_EQ(invoiceLine->at("KNZRVRPR"), "07");
    EXPECT_EQ(lineOn(rows, "1", "20240123")->at("KNZRVRPR"), "01");

    // Paid later than its date, the invoice lost its payment on the way in; the statement
    // line brings the client's payment back.
    const auto racn = table("RACN.DBF");
    const Record* paid = invoice(racn, "243004");
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(paid->at("RACNDATP"), "20240128");
    EXPECT_EQ(paid->at("RACNDATZ"), "20240128");
    EXPECT_EQ(trimmed(paid->at("RACNZNEP")), "1000.00");
    EXPECT_EQ(trimmed(paid->at("RACNZNEZ")), "1000.00");
    const auto stro = table("STRO.DBF");
    ASSERT_EQ(stro.size(), 1u);
    EXPECT_EQ(stro[0].at("STRODATP"), "20240125");
    EXPECT_EQ(trimmed(stro[0].at("STROZNEP")), "1220.00");
    verifyStatementIndexes();
    verifyIndex("STRO.DBF", "stroindx");
}

INSTANTIATE_TEST_SUITE_P(BothKinds, KnzrImportTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo::batch
