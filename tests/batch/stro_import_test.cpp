// Received invoices through kvo-batch --company, on books of both index kinds: the fields and
// conversion records they land with, their texts, the service's own numbering, the payment
// rules, ignored partners, numbers the books already hold, and a second import of the same
// package.

#include "import_fixture.h"

namespace kvo::batch {
namespace {

using test::Record;
using test::records;
namespace fs = std::filesystem;

// What a value of a numeric field reads as, without its leading blanks.
std::string amount(const Record& r, const char* field) {
    const std::string& v = r.at(field);
    const auto first = v.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : v.substr(first);
}

class StroImportTest : public test::ImportTest {
  protected:
    std::vector<Record> costs() { return table("STRO.DBF"); }

    const Record* cost(const std::vector<Record>& rows, const std::string& number) {
        for (const Record& r : rows) {
            if (r.at("STROCTRL") == number)
                return &r;
        }
        return nullptr;
    }

    // The numbers the books' STRO holds, in the order they were added.
    std::vector<std::string> costNumbers() {
        std::vector<std::string> numbers;
        for (const Record& r : costs())
            numbers.push_back(r.at("STROCTRL"));
        return numbers;
    }

    // The received-invoice texts of the books by key (PTXTOZN1 + PTXTCTRL): their PTXTTEXT.
    std::map<std::string, std::string> costTexts() {
        std::map<std::string, std::string> out;
        for (const Record& r : table("PTXT.DBF")) {
            if (r.at("PTXTOZNA") == "STRA")
                out[r.at("PTXTOZN1") + r.at("PTXTCTRL")] = r.at("PTXTTEXT");
        }
        return out;
    }

    void verifyCostIndexes() {
        verifyIndexes();
        verifyIndex("STRO.DBF", "stroindx");
        verifyIndex("PTXT.DBF", "ptxtindx");
    }

    // A later import that looks at every document again, whatever the last one transferred.
    std::vector<std::string> everything() {
        return {"--answers", writeAnswers("selection ok all-dates\nselection ok all-dates\n")};
    }
};

TEST_P(StroImportTest, ReceivedInvoicesLandOnceWithTheirFieldsTextsAndConversionRecords) {
    buildBooks();
    const fs::path zip = zipPackage();
    EXPECT_EQ(import(zip), 0) << err.str() << out.str();
    EXPECT_TRUE(logged("Prenos prejetih faktur")) << out.str();
    for (const char* number : {"240001", "240002", "240003"})
        EXPECT_TRUE(logged(std::string("Dodan prejeti račun številka ") + number)) << out.str();
    EXPECT_NE(out.str().find("Računi : 3\nStroški: 3\n"), std::string::npos) << out.str();

    const auto rows = costs();
    ASSERT_EQ(rows.size(), 3u);
    const auto partners = conversions("POPA");
    const auto racn = table("RACN.DBF");
    for (const Record& r : rows) {
        EXPECT_EQ(amount(r, "STROKNJI"), "99999");
        EXPECT_EQ(r.at("STROAZUR"), "0");
        EXPECT_EQ(r.at("STROMKVO"), "*");
        EXPECT_EQ(r.at("STROVDOK"), "");
        EXPECT_EQ(r.at("STROOBLI"), "");
        EXPECT_FALSE(r.at("STROSYXD").empty());
        EXPECT_EQ(r.at("STROSYXT").size(), 8u);
        // The tariff as the issued invoices converted the same client tariff; the type as the
        // conversion stored it.
        EXPECT_EQ(r.at("STROTDD1"), racn.front().at("RACNTDD1"));
        EXPECT_EQ(r.at("STROVRS1"), "10");
    }
    EXPECT_EQ(cost(rows, "240001")->at("STROPOPA"), partners.at("0003"));
    EXPECT_EQ(cost(rows, "240002")->at("STROPOPA"), partners.at("0001"));
    EXPECT_EQ(cost(rows, "240002")->at("STROVRS2"), "11");
    EXPECT_EQ(cost(rows, "240002")->at("STRONAZI"), "Trgovina Lipa d.o.o.");
    EXPECT_EQ(amount(*cost(rows, "240002"), "STROZNES"), "1220.00");

    std::map<std::string, std::string> dates;
    for (const Record& r : records(company() / "kvokonv.dbf", false)) {
        if (r.at("KVOCTRL") == "STRO") {
            EXPECT_EQ(r.at("KVOSOUR"), r.at("KVODEST"));
            EXPECT_EQ(r.at("KVOPOM1"), "");
            dates[r.at("KVOSOUR")] = r.at("KVODATU");
        }
    }
    EXPECT_EQ(dates, (std::map<std::string, std::string>{
                         {"240001", "20240110"}, {"240002", "20240120"}, {"240003", "20240122"}}));

    // The first text under each key only; the one of 240003 still names 240002.
    EXPECT_EQ(costTexts(),
              (std::map<std::string, std::string>{{"2400011", "240001 Čiščenje delavnice, januar"},
                                                  {"2400021", "240002 Nakup hrastovih desk"},
                                                  {"2400031", "240002 Prevoz desk"}}));

    const std::size_t allTexts = table("PTXT.DBF").size();
    EXPECT_EQ(import(zip, everything()), 0) << out.str();
    EXPECT_NE(out.str().find("Stroški: 0\n"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("Dodan prejeti račun"), std::string::npos) << out.str();
    EXPECT_EQ(costs().size(), 3u);
    EXPECT_EQ(table("PTXT.DBF").size(), allTexts);
    EXPECT_EQ(conversions("STRO").size(), 3u);
    verifyCostIndexes();
}

// The service's own numbering (K_STRO), and the client's numbers shifted by a location's
// difference; the texts follow their invoices' new numbers.
TEST_P(StroImportTest, NumbersComeFromTheRangeOrTheLocationsDifference) {
    struct Case {
        const char* name;
        bool internal;
        const char* low;
        const char* high;
        bool difference;
        std::vector<books::Row> booked;
        std::vector<std::string> numbers;  // given to 240001, 240002, 240003
        std::vector<std::string> keys;     // their conversion keys
    };
    const std::vector<Case> cases{
        {"range",
         true,
         "0100",
         "0199",
         false,
         {},
         {"240100", "240101", "240102"},
         {"240001", "240002", "240003"}},
        {"after the highest",
         true,
         "0100",
         "0199",
         false,
         {{{"STROCTRL", "240150"}, {"STRODATU", "05.01.2024"}},
          {{"STROCTRL", "240300"}, {"STRODATU", "05.01.2024"}}},
         {"240151", "240152", "240153"},
         {"240001", "240002", "240003"}},
        {"difference",
         true,
         "0100",
         "0199",
         true,
         {},
         {"243001", "243002", "243003"},
         {"243001", "243002", "243003"}},
        {"client's numbers shifted",
         false,
         "",
         "",
         true,
         {},
         {"243001", "243002", "243003"},
         {"243001", "243002", "243003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "area");
        books::CompanyOptions options;
        options.extraRecords["STRO"] = c.booked;
        buildBooks(options);
        setting("PoslovnoLeto", "2024");
        setting("K_STRO", c.internal ? "1" : "0");
        setting("S_ODST", c.low);
        setting("S_DOST", c.high);
        std::vector<std::string> more;
        if (c.difference) {
            setting("c_ID", "1,Trgovina,0;2,Bar,3000");
            more = {"--location", "2"};
        }
        EXPECT_EQ(import(zipPackage(), more), 0) << out.str();
        std::vector<std::string> added = costNumbers();
        added.erase(added.begin(), added.begin() + static_cast<long>(c.booked.size()));
        EXPECT_EQ(added, c.numbers);
        const auto keys = conversions("STRO");
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ(keys.count(c.keys[i]) ? keys.at(c.keys[i]) : "", c.numbers[i]) << i;
        // Each text under its invoice's new number; the number it begins with is the new
        // number of the invoice it names.
        const auto texts = costTexts();
        const auto text = [&](const std::string& number) {
            const auto found = texts.find(number + "1");
            return found == texts.end() ? std::string("?") : found->second;
        };
        EXPECT_EQ(texts.size(), 3u);
        EXPECT_EQ(text(c.numbers[0]), c.numbers[0] + " Čiščenje delavnice, januar");
        EXPECT_EQ(text(c.numbers[2]), c.numbers[1] + " Prevoz desk");

        more.insert(more.end(), {"--answers", everything()[1]});
        EXPECT_EQ(import(zipPackage(), more), 0);
        EXPECT_EQ(costs().size(), c.booked.size() + 3) << out.str();
        EXPECT_EQ(costTexts().size(), 3u);
        verifyCostIndexes();
    }
}

// 240001's text names 240002, which comes after it. Whether 240002 is added in the same import,
// refused as already in the books, or left to a later import (as after a run stopped between
// the two), the text ends up with the number the books gave 240002.
TEST_P(StroImportTest, ATextNamingALaterInvoiceGetsThatInvoicesNewNumber) {
    struct Case {
        const char* name;
        bool internal;
        bool difference;
        std::map<std::string, std::vector<books::Row>> booked;  // by table
        const char* firstAnswers;  // the first import's windows; "" for one import only
        std::string owner;         // the number 240001 gets
        std::string named;         // the number the books hold 240002 under
    };
    const std::vector<Case> cases{
        {"range", true, false, {}, "", "240100", "240101"},
        {"difference", false, true, {}, "", "243001", "243002"},
        {"range and difference", true, true, {}, "", "243001", "243002"},
        {"named invoice already in the books",
         false,
         true,
         {{"STRO", {{{"STROCTRL", "243002"}, {"STRODATU", "19.01.2024"}}}}},
         "",
         "243001",
         "243002"},
        // The entry of 240002 names an invoice no longer in the books: 240002 comes anew.
        {"named invoice's entry stale",
         true,
         false,
         {{"KVOKONV", {{{"KVOCTRL", "STRO"}, {"KVOSOUR", "240002"}, {"KVODEST", "240150"}}}}},
         "",
         "240100",
         "240101"},
        {"named invoice in a later import, range",
         true,
         false,
         {},
         "selection ok\nselection ok to=240001\n",
         "240100",
         "240101"},
        {"named invoice in a later import, difference",
         false,
         true,
         {},
         "selection ok\nselection ok to=240001\n",
         "243001",
         "243002"},
    };
    books::PackageOptions package;
    // Sorts before 240001's own first text ("0011"), so it is the one carried.
    package.extraRecords["PTXT"] = {{{"PTXTOZNA", "STRA"},
                                     {"PTXTOZN1", "240"},
                                     {"PTXTCTRL", "0010"},
                                     {"PTXTTEXT", "240002 Naročilo desk"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "area");
        books::CompanyOptions options;
        options.extraRecords = c.booked;
        buildBooks(options);
        setting("PoslovnoLeto", "2024");
        setting("K_STRO", c.internal ? "1" : "0");
        setting("S_ODST", "0100");
        setting("S_DOST", "0199");
        std::vector<std::string> more;
        if (c.difference) {
            setting("c_ID", "1,Trgovina,0;2,Bar,3000");
            more = {"--location", "2"};
        }
        const fs::path zip = zipPackage(package);
        if (*c.firstAnswers) {
            std::vector<std::string> first = more;
            first.insert(first.end(), {"--answers", writeAnswers(c.firstAnswers)});
            import(zip, first);
            ASSERT_EQ(conversions("STRO").count(c.difference ? "243002" : "240002"), 0u);
            EXPECT_EQ(costTexts()[c.owner + "0"], "240002 Naročilo desk");
        }
        more.insert(more.end(), {"--answers", everything()[1]});
        import(zip, more);
        const std::string text = c.named + " Naročilo desk";
        EXPECT_EQ(costTexts()[c.owner + "0"], text) << out.str();
        EXPECT_EQ(conversions("STRO").at(c.difference ? "243002" : "240002"), c.named);

        // Nothing changes on the next import.
        const std::size_t allTexts = table("PTXT.DBF").size();
        import(zip, more);
        EXPECT_EQ(costTexts()[c.owner + "0"], text);
        EXPECT_EQ(table("PTXT.DBF").size(), allTexts);
        verifyCostIndexes();
    }
}

TEST_P(StroImportTest, ANumberThatIsNoIntegerStaysUnshiftedWithAMessage) {
    buildBooks();
    setting("c_ID", "1,Trgovina,0;2,Bar,3000");
    books::PackageOptions package;
    package.extraRecords["STRO"] = {
        {{"STROCTRL", "24A001"}, {"STRODATU", "10.01.2024"}, {"STRODATD", "10.01.2024"}}};
    EXPECT_EQ(import(zipPackage(package), {"--location", "2"}), 0) << out.str();
    EXPECT_NE(err.str().find("Napaka: ne morem dodati diference računu (24A001)."),
              std::string::npos)
        << err.str();
    EXPECT_EQ(costNumbers(), (std::vector<std::string>{"243001", "243002", "243003", "24A001"}));
    EXPECT_EQ(conversions("STRO").at("24A001"), "24A001");
}

// A full range gives no number: the invoice stays out with an error line rather than share a
// number with another, now and on the next import.
TEST_P(StroImportTest, AFullRangeLeavesTheInvoiceOutWithAnErrorLine) {
    buildBooks();
    setting("PoslovnoLeto", "2024");
    setting("K_STRO", "1");
    setting("S_ODST", "0100");
    setting("S_DOST", "0101");
    const fs::path zip = zipPackage();
    const std::string line =
        "NAPAKA! Prejeti račun številka 240003 ni prenesen: v območju številčenja prejetih "
        "računov ni proste številke (240102).";
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(import(zip, everything()), 1) << out.str();
        EXPECT_TRUE(logged(line)) << out.str();
        EXPECT_EQ(costNumbers(), (std::vector<std::string>{"240100", "240101"}));
        EXPECT_EQ(conversions("STRO").count("240003"), 0u);
    }
    verifyCostIndexes();
}

TEST_P(StroImportTest, ABadSerialInTheRangeStopsOnlyTheReceivedInvoices) {
    struct Case {
        const char* internal;
        const char* low;
        const char* high;
        bool stops;
    };
    for (const Case& c : {Case{"1", "100", "", true}, Case{"1", "0100", "01x9", true},
                          Case{"1", "A100", "A199", true}, Case{"1", "", "01Z9", false},
                          Case{"0", "01", "x", false}}) {
        SCOPED_TRACE(std::string(c.internal) + " " + c.low + "-" + c.high);
        fs::remove_all(root / "area");
        buildBooks();
        setting("K_STRO", c.internal);
        setting("S_ODST", c.low);
        setting("S_DOST", c.high);
        import(zipPackage());
        EXPECT_EQ(costs().size(), c.stops ? 0u : 3u) << out.str();
        EXPECT_EQ(table("RACN.DBF").size(), 3u);
        EXPECT_EQ(
            err.str().find("Napaka: območje številčenja prejetih računov") != std::string::npos,
            c.stops)
            << err.str();
        EXPECT_EQ(logged("Prenos prejetih faktur"), !c.stops);
    }
}

// Paid on its date (240003) stays with SS_NEBRISIPLACILA, paid later (240002) with SS_GOTO.
TEST_P(StroImportTest, PaymentsStayOnlyAsTheSettingsSay) {
    for (const auto& [gotovina, nebrisi] : {std::pair{true, false}, std::pair{false, true}}) {
        SCOPED_TRACE(std::to_string(gotovina) + std::to_string(nebrisi));
        fs::remove_all(root / "area");
        buildBooks();
        setting("SS_GOTO", gotovina ? "1" : "0");
        setting("SS_NEBRISIPLACILA", nebrisi ? "1" : "0");
        EXPECT_EQ(import(zipPackage()), 0) << out.str();
        const auto rows = costs();
        const Record* later = cost(rows, "240002");
        const Record* sameDay = cost(rows, "240003");
        ASSERT_TRUE(later && sameDay);
        EXPECT_EQ(later->at("STRODATP"), gotovina ? "20240125" : "");
        EXPECT_EQ(amount(*later, "STROZNEP"), gotovina ? "1220.00" : "0.00");
        EXPECT_EQ(sameDay->at("STRODATP"), nebrisi ? "20240122" : "");
        EXPECT_EQ(amount(*sameDay, "STROZNEP"), nebrisi ? "61.00" : "0.00");
        if (!nebrisi) {
            EXPECT_EQ(amount(*sameDay, "STROZNEZ"), "0.00");
        }
    }
}

TEST_P(StroImportTest, PartnersWithAnIgnoredTaxNumberAreSkippedSilently) {
    buildBooks();
    setting("l_IgnoreDS", "1");
    setting("c_ignoreDS", "(11111111,45678912)");
    EXPECT_EQ(import(zipPackage()), 0) << out.str();
    EXPECT_EQ(costNumbers(), (std::vector<std::string>{"240001", "240003"}));
    EXPECT_EQ(conversions("STRO").count("240002"), 0u);
}

// A number the books hold without a conversion record is an error once and counts as
// transferred from then on; a record whose invoice left the books goes, and the invoice comes
// again; "000000" never comes.
TEST_P(StroImportTest, NumbersInTheBooksStaleRecordsAndTheNullNumber) {
    books::CompanyOptions options;
    options.extraRecords["STRO"] = {{{"STROCTRL", "240002"}, {"STRODATU", "19.01.2024"}}};
    options.extraRecords["KVOKONV"] = {
        {{"KVOCTRL", "STRO"}, {"KVOSOUR", "240001"}, {"KVODEST", "240001"}}};
    buildBooks(options);
    books::PackageOptions package;
    package.extraRecords["STRO"] = {{{"STROCTRL", "000000"},
                                     {"STRODATU", "10.01.2024"},
                                     {"STRODATD", "10.01.2024"},
                                     {"STROPOPA", "0001"}}};
    const fs::path zip = zipPackage(package);
    const std::string duplicate = "NAPAKA! Prejeti račun številka 240002 že obstaja.";

    EXPECT_EQ(import(zip), 1) << out.str();
    EXPECT_TRUE(logged(duplicate)) << out.str();
    EXPECT_EQ(costNumbers(), (std::vector<std::string>{"240002", "240001", "240003"}));
    const auto konv = records(company() / "kvokonv.dbf", false);
    int booked = 0;
    for (const Record& r : konv) {
        if (r.at("KVOCTRL") == "STRO" && r.at("KVOSOUR") == "240002") {
            ++booked;
            EXPECT_EQ(r.at("KVODEST"), "240002");
            EXPECT_EQ(r.at("KVODATU"), "20240119");
        }
    }
    EXPECT_EQ(booked, 1);
    EXPECT_EQ(conversions("STRO").count("000000"), 0u);
    // The text of 240002 was not carried with a document that was not added.
    EXPECT_EQ(costTexts().count("2400021"), 0u);

    EXPECT_EQ(import(zip, everything()), 0) << out.str();
    EXPECT_FALSE(logged(duplicate));
    EXPECT_EQ(costs().size(), 3u);
    verifyCostIndexes();
}

TEST_P(StroImportTest, TheSelectionLimitsNumbersAndCancellingAddsNothing) {
    buildBooks();
    const fs::path zip = zipPackage();
    // The first window is the issued invoices'.
    EXPECT_EQ(import(zip, {"--answers", writeAnswers("selection ok\nselection cancel\n")}), 0);
    EXPECT_FALSE(logged("Prenos prejetih faktur"));
    EXPECT_TRUE(costs().empty());
    EXPECT_TRUE(conversions("STRO").empty());

    EXPECT_EQ(import(zip, {"--answers",
                           writeAnswers("selection ok\nselection ok from=240002 to=240002\n")}),
              0);
    EXPECT_EQ(costNumbers(), (std::vector<std::string>{"240002"}));
}

TEST_P(StroImportTest, DebugShowsTheCheckpointsInOrder) {
    buildBooks();
    int status = 0;
    {
        const test::ScopedVariable debug("DEBUG", "1");
        status = import(zipPackage());
    }
    EXPECT_EQ(status, 0);
    const std::string shown = err.str();
    std::size_t at = shown.find("STRO 2\n");
    for (const char* step : {"DODAJSTRO\n", "DODAJSTRO 1\n", "DODAJSTRO 3\n", "DODAJSTRO 4\n"}) {
        const std::size_t next = shown.find(step, at);
        EXPECT_NE(next, std::string::npos) << step << shown;
        at = next;
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, StroImportTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo::batch
