// Travel orders with their employees, and cost centres, end to end through kvo-batch on books of
// both index kinds: what lands, what is matched, what the first transfer seeds, what stops the
// travel orders, and that a second import adds nothing.

#include "import_fixture.h"
#include "kvo/store/data_module.h"

namespace kvo::batch {
namespace {

using test::Record;
using test::records;
namespace fs = std::filesystem;

// Every selection window opened with no date or number limits, for `windows` kinds in a row.
std::string allDates(int windows) {
    // Each line answers one selection window with no limits, so `allDates(2)` gives two identical
    // lines; zero gives an empty text.
    std::string text;
    for (int i = 0; i < windows; ++i)
        text += "selection ok all-dates\n";
    return text;
}

// Each test runs once for each package name given to INSTANTIATE_TEST_SUITE_P, and kind() picks
// the index kind of the books. The helpers read the company's tables after a run, so they must be
// called only after buildBooks.
class PtnlImportTest : public test::ImportTest {
  protected:
    // Scans kvokonv.dbf and returns KVODATU of the first record whose KVOCTRL and KVOSOUR match.
    // When no record matches it returns "none", so a missing entry fails the comparison with a
    // date instead of throwing from a lookup.
    std::string conversionDate(const std::string& kind, const std::string& source) {
        for (const Record& r : records(company() / "kvokonv.dbf", false)) {
            if (r.at("KVOCTRL") == kind && r.at("KVOSOUR") == source)
                return r.at("KVODATU");
        }
        return "none";
    }
    // Keys every record by its code field. When two records share a code, the later one overwrites
    // the earlier, so size() counts distinct codes rather than records.
    std::map<std::string, Record> byCode(const char* file, const char* codeField) {
        std::map<std::string, Record> out;
        for (const Record& r : table(file))
            out[r.at(codeField)] = r;
        return out;
    }
    // Takes the employees out of the company's PERS, keeping its own record "9999".
    void removeEmployees() {
        // PERS is opened with its persindx index of the test's kind, so the deletions go through
        // the same opening the books use. The steps run in a fixed order: commit, then close the
        // indexes, then close the table.
        auto pers =
            openBookTable(xbase::FileSystem::native(), company() / "PERS.DBF", "persindx", kind());
        xbase::DbfTable& t = pers->table();
        // Keeping only "9999" leaves the employee list otherwise empty. A later test relies on
        // this when it expects the first new employee to get code 0000.
        for (t.goTop(); !t.eof(); t.next()) {
            if (t.getText(t.fieldPos("PERSCTRL")) != "9999")
                t.deleteRecord();
        }
        t.commit();
        pers->closeIndexes();
        t.close();
    }
    // Checks every table a travel-order import writes to. kvokonv.dbf takes `false` as the third
    // argument, as it does wherever the conversion table is read here.
    void verifyTravelOrderIndexes() {
        verifyIndex("PTNL.DBF", "ptnlindx");
        verifyIndex("PERS.DBF", "persindx");
        verifyIndex("POPA.DBF", "popaindx");
        verifyIndex("kvokonv.dbf", "kvokonv", false);
    }
};

TEST_P(PtnlImportTest, TravelOrdersLandWithTheirEmployeesAndASecondImportAddsNothing) {
    // These are the default books, whose PERS holds 0001, 0002 and the company's own 9999.
    buildBooks();
    const fs::path zip = zipPackage();
    // There is no answers file, so the run keeps the windows' defaults, and all three orders must
    // still land.
    EXPECT_EQ(import(zip), 0) << err.str() << out.str();
    EXPECT_TRUE(logged("Prenos potnih nalogov")) << out.str();
    for (const char* number : {"240001", "240002", "240003"})
        EXPECT_TRUE(logged(std::string("Dodan potni nalog številka ") + number)) << out.str();
    // Novak is the company's 0001 by tax number; Kranjc is new, after the company's 0002.
    EXPECT_TRUE(logged("Dodan delavec 0003 Kranjc Ana, DŠ:33333333")) << out.str();
    // The summary counts one added employee, because the client's other employee is matched to the
    // books' 0001.
    EXPECT_NE(out.str().find("Delavci: 1\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Potni nalogi : 3\n"), std::string::npos) << out.str();

    auto orders = byCode("PTNL.DBF", "PTNLCTRL");
    ASSERT_EQ(orders.size(), 3u);
    // The books' code for the client's partner 0003 depends on the books, so it is read from the
    // conversion table rather than fixed.
    const std::string newPartner = conversions("POPA")["0003"];
    ASSERT_FALSE(newPartner.empty());
    // Each order number maps to the employee code and the partner code it should carry in the
    // books.
    const std::map<std::string, std::pair<std::string, std::string>> expected{
        {"240001", {"0001", "0101"}},
        {"240002", {"0003", newPartner}},
        {"240003", {"0001", newPartner}}};
    for (const auto& [number, who] : expected) {
        const Record& r = orders.at(number);
        EXPECT_EQ(r.at("PTNLPERS"), who.first) << number;
        EXPECT_EQ(r.at("PTNLPOPA"), who.second) << number;
        // Every imported order carries PTNLKNJI "99999" and PTNLMKVO "*", whoever it belongs to.
        EXPECT_EQ(r.at("PTNLKNJI"), "99999") << number;
        EXPECT_EQ(r.at("PTNLMKVO"), "*") << number;
        // PTNLSYXD and PTNLSYXT are set at import time, so only their shape is checked: eight
        // characters each, with the time's ':' at index 2.
        EXPECT_EQ(r.at("PTNLSYXD").size(), 8u) << number;
        EXPECT_EQ(r.at("PTNLSYXT").size(), 8u) << number;
        EXPECT_EQ(r.at("PTNLSYXT")[2], ':') << number;
    }
    EXPECT_EQ(orders.at("240002").at("PTNLRELA"), "Ljubljana - Koper - Ljubljana");
    // The date is stored as eight digits, year first, so 19.01.2024 becomes "20240119".
    EXPECT_EQ(orders.at("240002").at("PTNLDTRZ"), "20240119");

    auto pers = byCode("PERS.DBF", "PERSCTRL");
    // The count is four: the books' 0001, 0002 and 9999, plus the new 0003.
    ASSERT_EQ(pers.size(), 4u);
    EXPECT_EQ(pers.at("0003").at("PERSPRII"), "Kranjc");
    EXPECT_EQ(pers.at("0003").at("PERSDAVS"), "33333333");
    // The keys are the client's codes and the values are the books' codes. Client 0002 became
    // 0003, the next code after the books' highest, 0002.
    EXPECT_EQ(conversions("PERS"),
              (std::map<std::string, std::string>{{"0001", "0001"}, {"0002", "0003"}}));
    EXPECT_EQ(conversions("PTNL"),
              (std::map<std::string, std::string>{
                  {"240001", "240001"}, {"240002", "240002"}, {"240003", "240003"}}));
    // The conversion entry carries the order's own date, in the same eight-digit form.
    EXPECT_EQ(conversionDate("PTNL", "240003"), "20240124");

    // Again, with every order in the window: each is known, nothing is added or reported.
    EXPECT_EQ(import(zip, {"--answers", writeAnswers(allDates(2))}), 0) << out.str();
    // The second run's summary reports zero employees and zero orders, and no line contains
    // "NAPAKA".
    EXPECT_NE(out.str().find("Delavci: 0\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Potni nalogi : 0\n"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("NAPAKA"), std::string::npos) << out.str();
    EXPECT_EQ(table("PTNL.DBF").size(), 3u);
    EXPECT_EQ(table("PERS.DBF").size(), 4u);
    verifyTravelOrderIndexes();
}

TEST_P(PtnlImportTest, TheFirstTransferCountsTheOrdersInTheBooksAsTransferred) {
    books::CompanyOptions books;
    // The books already hold 240002, with an earlier date than the client's copy, and 000000. The
    // package holds neither of these as shown by the conversions below.
    books.extraRecords["PTNL"] = {{{"PTNLCTRL", "240002"}, {"PTNLDTRZ", "05.01.2024"}},
                                  {{"PTNLCTRL", "000000"}, {"PTNLDTRZ", "02.01.2024"}}};
    buildBooks(books);
    // Two lines of "all dates" answer the two selection windows this run opens.
    EXPECT_EQ(import(zipPackage(), {"--answers", writeAnswers(allDates(2))}), 0) << out.str();
    // The client's 240002 is taken for the one in the books, silently.
    EXPECT_EQ(out.str().find("alog številka 240002"), std::string::npos) << out.str();
    // Neither the "added" line nor an error line mentions 240002.
    EXPECT_EQ(out.str().find("Potni nalog 240002"), std::string::npos) << out.str();
    EXPECT_EQ(test::readFile(newestErrorLog()), "");
    // The count is four: the books' two orders plus the client's 240001 and 240003. The client's
    // 240002 is not added.
    EXPECT_EQ(table("PTNL.DBF").size(), 4u);
    // The books' 000000 gets no conversion entry; only numbers that the package also carries
    // appear here.
    EXPECT_EQ(conversions("PTNL"),
              (std::map<std::string, std::string>{
                  {"240001", "240001"}, {"240002", "240002"}, {"240003", "240003"}}));
    // The seeded entry takes the books' date for the order, 05.01.2024, not the client's
    // 19.01.2024.
    EXPECT_EQ(conversionDate("PTNL", "240002"), "20240105");
    verifyTravelOrderIndexes();
}

TEST_P(PtnlImportTest, AnOrderInTheBooksWithoutConversionIsReportedOnce) {
    books::CompanyOptions books;
    // 230001 already has a conversion entry below, so this is not the first transfer, and 240002
    // is left without one.
    books.extraRecords["PTNL"] = {{{"PTNLCTRL", "230001"}, {"PTNLDTRZ", "05.01.2023"}},
                                  {{"PTNLCTRL", "240002"}, {"PTNLDTRZ", "05.01.2024"}}};
    // Travel orders went over before, so nothing is seeded.
    books.extraRecords["KVOKONV"] = {{{"KVOCTRL", "PTNL"},
                                      {"KVOSOUR", "230001"},
                                      {"KVODEST", "230001"},
                                      {"KVODATU", "05.01.2023"}}};
    buildBooks(books);
    const fs::path zip = zipPackage();
    const std::string answers = writeAnswers(allDates(2));
    // The run finishes but exits with 1 because it wrote an error line.
    EXPECT_EQ(import(zip, {"--answers", answers}), 1) << out.str();
    // The error log holds exactly one CRLF-terminated line, which names 240002.
    EXPECT_EQ(test::readFile(newestErrorLog()),
              "NAPAKA! Potni nalog 240002 \x9e"
              "e obstaja.\r\n");
    const auto orders = byCode("PTNL.DBF", "PTNLCTRL");
    EXPECT_EQ(orders.size(), 4u);
    EXPECT_EQ(orders.at("240002").at("PTNLDTRZ"), "20240105");  // the books' own order stays
    // Even with the error, 240002 now has a conversion entry, so the next run treats it as known.
    EXPECT_EQ(conversions("PTNL")["240002"], "240002");

    // The rerun reports no error and keeps four orders.
    EXPECT_EQ(import(zip, {"--answers", writeAnswers(allDates(2))}), 0) << out.str();
    EXPECT_EQ(out.str().find("NAPAKA"), std::string::npos) << out.str();
    EXPECT_EQ(table("PTNL.DBF").size(), 4u);
}

TEST_P(PtnlImportTest, ALocationDifferenceShiftsTheNumbersAndTheSeededOnes) {
    books::CompanyOptions books;
    // This code is not all digits.
    books.extraRecords["PTNL"] = {{{"PTNLCTRL", "24A001"}, {"PTNLDTRZ", "03.01.2024"}}};
    buildBooks(books);
    // Location 2 carries 3000, and the expected numbers below are the client's plus that value:
    // 240001 + 3000 = 243001.
    setting("c_ID", "1,Trgovina,0;2,Bar,3000");
    const fs::path zip = zipPackage();
    const std::string answers = writeAnswers(allDates(2));
    EXPECT_EQ(import(zip, {"--location", "2", "--answers", answers}), 0) << err.str();
    // 24A001 cannot take the difference. The warning goes to err, and the run still exits 0.
    EXPECT_NE(err.str().find("Ne morem dodati diference potnemu nalogu številka 24A001"),
              std::string::npos)
        << err.str();
    for (const char* number : {"243001", "243002", "243003"})
        EXPECT_TRUE(logged(std::string("Dodan potni nalog številka ") + number)) << out.str();
    // The seeded 24A001 keeps its number unchanged, while the client's orders appear under their
    // shifted numbers.
    EXPECT_EQ(conversions("PTNL"), (std::map<std::string, std::string>{{"24A001", "24A001"},
                                                                       {"243001", "243001"},
                                                                       {"243002", "243002"},
                                                                       {"243003", "243003"}}));

    EXPECT_EQ(import(zip, {"--location", "2", "--answers", answers}), 0) << err.str();
    // There are four orders after the rerun: the books' 24A001 and the three shifted ones, with
    // nothing added twice.
    EXPECT_EQ(table("PTNL.DBF").size(), 4u);
    verifyTravelOrderIndexes();
}

TEST_P(PtnlImportTest, EmployeesWithoutTaxNumbersStopTheTravelOrdersUntilOneIsMatched) {
    // This employee has no PERSDAVS.
    const books::Row untaxed{{"PERSCTRL", "0005"}, {"PERSPRII", "Brez"}, {"PERSIMEE", "Številke"}};
    // This entry links the client's 0001 to the books' 0001, which is what "matched before" sets
    // up.
    const books::Row known{{"KVOCTRL", "PERS"}, {"KVOSOUR", "0001"}, {"KVODEST", "0001"}};
    struct Case {
        const char* name;
        bool clientSide;
        bool matchedBefore;
        const char* message;  // empty: the orders go over
    };
    for (const Case& c :
         {Case{"client", true, false,
               "Vsi delavci v podatkih stranke nimajo \nvnesene svoje davčne številke.\n"
               "Prenos potnih nalogov ni možen."},
          Case{"company", false, false,
               "Vsi delavci v vaših podatkih nimajo \nvnesene svoje davčne številke.\n"
               "Prenos potnih nalogov ni možen."},
          Case{"company, matched before", false, true, ""}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from freshly built books and package.
        fs::remove_all(root / "area");
        books::CompanyOptions books;
        books::PackageOptions package;
        (c.clientSide ? package.extraRecords : books.extraRecords)["PERS"] = {untaxed};
        if (c.matchedBefore)
            books.extraRecords["KVOKONV"] = {known};
        buildBooks(books);
        // The exit code is 0 or 1, depending on whether the stop wrote an error line.
        EXPECT_LE(import(zipPackage(package)), 1) << err.str();
        // An empty message means the case expects the orders to go over.
        const bool stopped = *c.message != '\0';
        if (stopped)
            EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        else
            EXPECT_EQ(err.str().find("Prenos potnih nalogov ni možen."), std::string::npos);
        // The travel-order heading is logged only when the transfer was not stopped.
        EXPECT_EQ(logged("Prenos potnih nalogov"), !stopped) << out.str();
        // A stopped case leaves PTNL empty and records no conversions. The open case lands the
        // package's three orders.
        EXPECT_EQ(table("PTNL.DBF").size(), stopped ? 0u : 3u);
        EXPECT_EQ(conversions("PTNL").empty(), stopped);
    }
}

TEST_P(PtnlImportTest, TheFirstEmployeeOfAnEmptyListIsCode0000) {
    buildBooks();
    // Only the company's 9999 remains in PERS.
    removeEmployees();
    EXPECT_EQ(import(zipPackage()), 0) << err.str();
    // Codes start at 0000 in an empty list, so the client's two employees become 0000 and 0001.
    EXPECT_TRUE(logged("Dodan delavec 0000 Novak Janez, DŠ:11111111")) << out.str();
    EXPECT_TRUE(logged("Dodan delavec 0001 Kranjc Ana, DŠ:33333333")) << out.str();
    const auto orders = byCode("PTNL.DBF", "PTNLCTRL");
    EXPECT_EQ(orders.at("240001").at("PTNLPERS"), "0000");
    EXPECT_EQ(orders.at("240003").at("PTNLPERS"), "0000");
    EXPECT_EQ(conversions("PERS"),
              (std::map<std::string, std::string>{{"0001", "0000"}, {"0002", "0001"}}));
    verifyTravelOrderIndexes();
}

TEST_P(PtnlImportTest, AnEmployeeGoneFromTheBooksOrUnknownToTheClientIsAddedOnce) {
    books::CompanyOptions books;
    // The client's 0002 was linked to an employee since removed.
    books.extraRecords["KVOKONV"] = {
        {{"KVOCTRL", "PERS"}, {"KVOSOUR", "0002"}, {"KVODEST", "0007"}}};
    buildBooks(books);
    books::PackageOptions package;
    // Two orders of an employee the client's list lacks.
    package.extraRecords["PTNL"] = {
        {{"PTNLCTRL", "240004"}, {"PTNLDTRZ", "25.01.2024"}, {"PTNLPERS", "0009"}},
        {{"PTNLCTRL", "240005"}, {"PTNLDTRZ", "26.01.2024"}, {"PTNLPERS", "0009"}}};
    // Neither the stale link nor the unknown employee stops the run.
    EXPECT_EQ(import(zipPackage(package)), 0) << err.str();
    EXPECT_TRUE(logged("Dodan delavec 0003 Kranjc Ana, DŠ:33333333")) << out.str();
    // The client's 0009 has no employee record, so the employee is added with empty name and tax
    // number as 0004, the code after 0003.
    EXPECT_TRUE(logged("Dodan delavec 0004  , DŠ:")) << out.str();
    // The summary counts two employees: 0003 and 0004.
    EXPECT_NE(out.str().find("Delavci: 2\n"), std::string::npos) << out.str();
    int entriesOf0002 = 0;
    for (const Record& r : records(company() / "kvokonv.dbf", false))
        entriesOf0002 += r.at("KVOCTRL") == "PERS" && r.at("KVOSOUR") == "0002";
    // The stale entry to 0007 is replaced, not joined by a second one.
    EXPECT_EQ(entriesOf0002, 1);
    EXPECT_EQ(conversions("PERS")["0002"], "0003");
    EXPECT_EQ(conversions("PERS")["0009"], "0004");
    const auto orders = byCode("PTNL.DBF", "PTNLCTRL");
    EXPECT_EQ(orders.at("240002").at("PTNLPERS"), "0003");
    EXPECT_EQ(orders.at("240004").at("PTNLPERS"), "0004");
    // Both orders of 0009 share the one added employee.
    EXPECT_EQ(orders.at("240005").at("PTNLPERS"), "0004");
    EXPECT_EQ(byCode("PERS.DBF", "PERSCTRL").at("0004").at("PERSPRII"), "");
    verifyTravelOrderIndexes();
}

TEST_P(PtnlImportTest, WithEveryEmployeeCodeTakenTheOrderWaitsWithAnErrorLine) {
    books::CompanyOptions books;
    // With 9998 taken, the next code after the highest would be 9999, which is reserved, so no
    // code is left.
    books.extraRecords["PERS"] = {{{"PERSCTRL", "9998"}, {"PERSDAVS", "99999998"}}};
    buildBooks(books);
    // The run exits with 1 because it wrote an error line.
    EXPECT_EQ(import(zipPackage()), 1) << err.str();
    // "9999" is the company itself and is never given to an employee.
    EXPECT_EQ(test::readFile(newestErrorLog()),
              "NAPAKA! Ni proste \x9aifre za novega delavca Kranjc Ana.\r\n");
    const auto orders = byCode("PTNL.DBF", "PTNLCTRL");
    // 240001 and 240003 land. 240002 belongs to the employee who could not be added, so it stays
    // out.
    EXPECT_EQ(orders.size(), 2u);
    EXPECT_FALSE(orders.contains("240002"));
    // Without a conversion entry, 240002 is not counted as transferred.
    EXPECT_EQ(conversions("PTNL").count("240002"), 0u);
    // PERS still holds four records: 0001, 0002, 9998 and 9999.
    EXPECT_EQ(table("PERS.DBF").size(), 4u);
    verifyTravelOrderIndexes();
}

TEST_P(PtnlImportTest, CostCentresTheCompanyLacksAreAddedOnceAndItsOwnStayAsTheyAre) {
    buildBooks();
    // Cost centres transfer only with this switch on.
    setting("orge", "1");
    books::PackageOptions package;
    // A code that only begins like the company's 0001 is a code of its own.
    package.extraRecords["ORGE"] = {{{"ORGECTRL", "00"}, {"ORGENAZI", "Skupne službe"}}};
    const fs::path zip = zipPackage(package);
    EXPECT_EQ(import(zip), 0) << err.str();
    EXPECT_TRUE(logged("Prenos stroškovnih mest")) << out.str();
    // 0003 and 00 are added. 0002 is not, because the company already has it.
    EXPECT_TRUE(logged("Dodano stroškovno mesto 0003")) << out.str();
    EXPECT_TRUE(logged("Dodano stroškovno mesto 00")) << out.str();
    EXPECT_EQ(out.str().find("Dodano stroškovno mesto 0002"), std::string::npos);
    EXPECT_NE(out.str().find("Stroškovna mesta : 2\n"), std::string::npos) << out.str();
    // The cost centres come first of all kinds.
    EXPECT_LT(out.str().find("Prenos stroškovnih mest"), out.str().find("Prenos izdanih računov"));
    auto orge = byCode("ORGE.DBF", "ORGECTRL");
    // The count is five: the company's three cost centres plus the two added.
    ASSERT_EQ(orge.size(), 5u);
    // The company's own cost centre keeps its name.
    EXPECT_EQ(orge.at("0002").at("ORGENAZI"), "Proizvodnja");
    EXPECT_EQ(orge.at("0003").at("ORGENAZI"), "Prodajalna Kranj");

    EXPECT_EQ(import(zip), 0) << err.str();
    // The rerun adds no cost centres.
    EXPECT_NE(out.str().find("Stroškovna mesta : 0\n"), std::string::npos) << out.str();
    EXPECT_EQ(table("ORGE.DBF").size(), 5u);
    verifyIndex("ORGE.DBF", "orgeindx");
}

TEST_P(PtnlImportTest, CostCentresNeedTheSwitchAndTheCompanysOwnList) {
    // Each pass shows one missing condition: in the first the switch is off, and in the second the
    // list lives in the data root instead of the company folder.
    for (const bool inDataRoot : {false, true}) {
        SCOPED_TRACE(inDataRoot ? "list in the data root" : "switched off");
        fs::remove_all(root / "area");
        books::CompanyOptions books;
        if (inDataRoot)
            books.inDataRoot = {"ORGE"};
        buildBooks(books);
        // The switch is turned on only when the list is in the data root, so each pass lacks
        // exactly one condition.
        if (inDataRoot)
            setting("orge", "1");
        EXPECT_EQ(import(zipPackage()), 0) << err.str();
        EXPECT_FALSE(logged("Prenos stroškovnih mest")) << out.str();
        EXPECT_NE(out.str().find("Stroškovna mesta : 0\n"), std::string::npos) << out.str();
        const fs::path list = inDataRoot ? root / "area" / "ORGE.DBF" : company() / "ORGE.DBF";
        // The list keeps its three records in both cases.
        EXPECT_EQ(records(list).size(), 3u);
    }
}

// Each test runs once for each package name, and kindName names the instances.
INSTANTIATE_TEST_SUITE_P(BothKinds, PtnlImportTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo::batch
