// kvo-batch --company FOLDER end to end: built books of both index kinds, a zipped client
// package, the import's two phases, the books and log files it leaves, and a second import of
// the same package.

#include "import_fixture.h"

namespace kvo::batch {
namespace {

using test::ImportTest;
using test::readFile;
using test::records;
namespace fs = std::filesystem;
using test::Record;

// Imports the default package into fresh books, checks what each table and log file holds, then
// imports the same zip again and expects nothing new and every index file to verify. The suite is
// instantiated for both folders, so each assertion must hold for CDX and NSX books alike.
TEST_P(ImportTest, IssuedInvoicesLandOnceWithTheirLinesPartnersAndConversionRecords) {
    buildBooks();
    // A client type table of the old form, without organisation variants.
    books::PackageOptions package;
    package.withVstrVari = false;
    // zipPackage rebuilds root/client from nothing and always writes root/paket.zip, so the zip
    // kept here can be imported again at the end.
    const fs::path zip = zipPackage(package);

    const int status = import(zip);
    // A status of 0 or 1 passes; 2 is what the stopping runs return in the tests further down.
    EXPECT_LE(status, 1) << err.str() << out.str();
    const std::string log = out.str();
    // Setting KVO_SHOW only echoes the captured output to stderr and changes no result.
    if (std::getenv("KVO_SHOW"))
        std::cerr << log << "\n---\n" << err.str();
    EXPECT_NE(log.find("Prenos izdanih računov\n"), std::string::npos) << log;
    for (const char* number : {"240001", "240002", "240003"})
        EXPECT_NE(log.find(std::string("Dodan račun številka ") + number), std::string::npos)
            << log;

    // table() reads the file again on each call, so it sees what the last import wrote.
    const auto racn = table("RACN.DBF");
    ASSERT_EQ(racn.size(), 3u);
    for (const Record& r : racn) {
        EXPECT_EQ(r.at("RACNKNJI"), "99999");
        EXPECT_EQ(r.at("RACNMKVO"), "*");
        EXPECT_EQ(r.at("RACNAZUR"), "0");
        EXPECT_FALSE(r.at("RACNPOPA").empty());
    }
    EXPECT_EQ(table("RACP.DBF").size(), 4u);
    const auto konv = records(company() / "kvokonv.dbf", false);
    int invoices = 0;
    std::map<std::string, std::string> types;
    for (const Record& r : konv) {
        // The comparison adds 1 per RACN entry, so this counts one conversion record per invoice.
        invoices += r.at("KVOCTRL") == "RACN";
        if (r.at("KVOCTRL") == "VPRO")
            types[r.at("KVOSOUR")] = r.at("KVODEST");
    }
    EXPECT_EQ(invoices, 3);
    // The types the issued and received invoices use, stored as proposed (the service has the
    // same codes).
    EXPECT_EQ(types, (std::map<std::string, std::string>{
                         {"01", "01"}, {"02", "02"}, {"10", "10"}, {"11", "11"}}));

    // Both log files, named by the stamp; the summary ends the output.
    int logs = 0;
    // The prefix PRENOS_ also matches the PRENOS_NAPAKE_ error log, so the two counted files are
    // the run log and the error log.
    for (const auto& e : fs::directory_iterator(root / "logs")) {
        const std::string name = e.path().filename().string();
        logs += name.rfind("PRENOS_", 0) == 0;
    }
    EXPECT_EQ(logs, 2);
    // Kinds that a new company file leaves off show up as zero lines. With every kind switched on,
    // the next test expects nonzero Dobavnice, Predračuni and the rest.
    EXPECT_NE(log.find("Prenos podatkov je končan.\n\nDodano:\n\nStranke: 2\nDelavci: 1\n"
                       "Računi : 3\nStroški: 3\nDobavnice: 0\nPredračuni: 0\nTrošarina: 0\n"
                       "Potni nalogi : 3\nŽiro računi : 0\nStroškovna mesta : 0\n\n"),
              std::string::npos)
        << log;
    // The run log file holds what was shown, in Windows-1250 with CR LF.
    fs::path runLog;
    for (const auto& e : fs::directory_iterator(root / "logs")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("PRENOS_", 0) == 0 && name.rfind("PRENOS_NAPAKE_", 0) != 0)
            runLog = e.path();
    }
    // Only the length of the name is compared with the sample: 7 for PRENOS_, 14 stamp digits and
    // 4 for .log make 25, so the stamp's value itself is never checked.
    EXPECT_EQ(runLog.filename().string().size(), std::string("PRENOS_20240315143005.log").size());
    const std::string saved = readFile(runLog);
    // rfind at position 0 returning 0 means the file starts with this header line, CR LF included.
    EXPECT_EQ(saved.rfind(std::string("Dodajanje podatkov za uporabnika ") + folder() + "\r\n", 0),
              0u);
    // The same message the console showed, in the file's single-byte encoding.
    EXPECT_NE(saved.find("Dodan ra\xe8un \x9atevilka 240003\r\n"), std::string::npos);

    // The same package again adds nothing.
    EXPECT_LE(import(zip), 1) << err.str();
    // run() clears out before each import, so this matches only the second import's summary.
    EXPECT_NE(out.str().find("Računi : 0\n"), std::string::npos) << out.str();
    EXPECT_EQ(table("RACN.DBF").size(), 3u);
    EXPECT_EQ(table("RACP.DBF").size(), 4u);
    // Runs xbase-tool verify on the five invoice-related table and index pairs; each failure is
    // reported with its pair.
    verifyIndexes();
}

// Every kind switched on at once: each lands, every index the run writes holds, and a second
// import that opens every window on every date adds nothing of any kind.
TEST_P(ImportTest, EveryKindLandsTogetherAndASecondImportAddsNothing) {
    buildBooks();
    // Writes kvoini.dbf in the company folder, so it must follow buildBooks and precede the import
    // that reads it.
    switchOnEveryKind();
    const fs::path zip = zipPackage();
    // The first run's answers file holds only this statements answer; the second run puts six
    // selection answers in front of it.
    const std::string statements = "statements ok from=01.01.2024\n";
    EXPECT_LE(import(zip, {"--answers", writeAnswers(statements)}), 1) << err.str() << out.str();
    EXPECT_NE(out.str().find("Dodano:\n\nStranke: 2\nDelavci: 1\nRačuni : 3\nStroški: 3\n"
                             "Dobavnice: 1\nPredračuni: 1\nTrošarina: 2\nPotni nalogi : 3\n"
                             "Žiro računi : 8\nStroškovna mesta : 1\n"),
              std::string::npos)
        << out.str();
    // The nine further tables that the kinds switched on here write, each verified in its OEM
    // form.
    for (const auto& [dbf, index] :
         {std::pair{"STRO.DBF", "stroindx"}, std::pair{"PTXT.DBF", "ptxtindx"},
          std::pair{"PTNL.DBF", "ptnlindx"}, std::pair{"PERS.DBF", "persindx"},
          std::pair{"ORGE.DBF", "orgeindx"}, std::pair{"PRAC.DBF", "pracindx"},
          std::pair{"PRAP.DBF", "prapindx"}, std::pair{"TRCA.DBF", "trcaindx"},
          std::pair{"KNZR.DBF", "knzrindx"}}) {
        verifyIndex(dbf, index);
    }
    verifyIndexes();

    std::string everything;
    // One all-dates answer per selection window named in the comment, so the rerun looks at every
    // document and not just new ones.
    for (int window = 0; window < 6; ++window)  // RACN, STRO, PTNL, PRED, DOBA, TROS
        everything += "selection ok all-dates\n";
    out.str("");
    // The rerun must return exactly 0, stricter than the first run, because finding everything
    // already present is no error.
    EXPECT_EQ(import(zip, {"--answers", writeAnswers(everything + statements)}), 0)
        << err.str() << out.str();
    EXPECT_NE(out.str().find("Dodano:\n\nStranke: 0\nDelavci: 0\nRačuni : 0\nStroški: 0\n"
                             "Dobavnice: 0\nPredračuni: 0\nTrošarina: 0\nPotni nalogi : 0\n"
                             "Žiro računi : 0\nStroškovna mesta : 0\n"),
              std::string::npos)
        << out.str();
}

TEST_P(ImportTest, ALocationDifferenceShiftsNumbersAndKeysTheConversionByTheShiftedNumber) {
    buildBooks();
    // With --location 2 the Bar entry's 3000 is added to client numbers: 240002 becomes 243002,
    // and its document text becomes 2-IR 3002/24.
    setting("c_ID", "1,Trgovina,0;2,Bar,3000");
    const fs::path zip = zipPackage();

    EXPECT_LE(import(zip, {"--location", "2"}), 1) << err.str();
    const auto racn = table("RACN.DBF");
    ASSERT_EQ(racn.size(), 3u);
    const Record* shifted = invoice(racn, "243002");
    ASSERT_NE(shifted, nullptr);
    EXPECT_EQ(shifted->at("RACNDOKU"), "2-IR 3002/24");
    std::map<std::string, std::string> conversions;
    for (const Record& r : records(company() / "kvokonv.dbf", false)) {
        if (r.at("KVOCTRL") == "RACN")
            conversions[r.at("KVOSOUR")] = r.at("KVODEST");
    }
    // The conversion's source is the shifted number 243002, not the client's 240002. The second
    // import below finds the invoice through this key.
    EXPECT_EQ(conversions["243002"], "243002");

    EXPECT_LE(import(zip, {"--location", "2"}), 1) << err.str();
    EXPECT_EQ(table("RACN.DBF").size(), 3u);
    verifyIndexes();
}

TEST_P(ImportTest, ATakenNumberIsAnErrorWithOriginalNumbersAndTheNextFreeOneWithout) {
    books::CompanyOptions books;
    // These two invoices are already in the books before the import, so the package's 240001
    // collides with one of them.
    books.extraRecords["RACN"] = {{{"RACNCTRL", "240001"}, {"RACNDATU", "02.01.2024"}},
                                  {{"RACNCTRL", "240120"}, {"RACNDATU", "03.01.2024"}}};
    buildBooks(books);
    setting("RR_ORIGRACN", "1");
    const fs::path zip = zipPackage();
    // The to=240001 limit makes 240001 the only invoice tried; with RR_ORIGRACN on, its taken
    // number is an error, status 1, and only the two existing rows remain.
    EXPECT_EQ(import(zip, {"--answers", writeAnswers("selection ok to=240001\n")}), 1);
    EXPECT_NE(out.str().find("NAPAKA! Račun s številko 240001 že obstaja.\n"), std::string::npos)
        << out.str();
    EXPECT_EQ(table("RACN.DBF").size(), 2u);
    // The error log holds exactly this one line, single-byte encoded, ending in CR LF.
    EXPECT_EQ(readFile(newestErrorLog()),
              "NAPAKA! Ra\xe8un s \x9atevilko 240001 \x9e"
              "e obstaja.\r\n");
    bool recorded = false;
    for (const Record& r : records(company() / "kvokonv.dbf", false))
        recorded = recorded || (r.at("KVOCTRL") == "RACN" && r.at("KVOSOUR") == "240001" &&
                                r.at("KVODEST") == "240001" && r.at("KVODATU") == "20240102");
    // The conversion is still recorded despite the error, with its date 02.01.2024 written as
    // 20240102.
    EXPECT_TRUE(recorded);
}

TEST_P(ImportTest, WithoutOriginalNumbersATakenNumberGetsTheNextFreeOfItsYear) {
    books::CompanyOptions books;
    books.extraRecords["RACN"] = {{{"RACNCTRL", "240001"}, {"RACNDATU", "02.01.2024"}},
                                  {{"RACNCTRL", "240120"}, {"RACNDATU", "03.01.2024"}}};
    buildBooks(books);
    setting("RR_ORIGRACN", "0");
    EXPECT_EQ(import(zipPackage()), 0) << out.str();
    const auto racn = table("RACN.DBF");
    // With original numbers off, the taken 240001 moves past the highest of the year: 240120 + 1 =
    // 240121, shown as IR  121/24. The free 240002 keeps its number, and status 0 means
    // renumbering is no error.
    const Record* moved = invoice(racn, "240121");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->at("RACNDOKU"), "IR  121/24");
    EXPECT_NE(invoice(racn, "240002"), nullptr);
    verifyIndexes();
}

TEST_P(ImportTest, PaymentsStayOnlyAsTheSettingsSay) {
    for (const bool keep : {false, true}) {
        // Each pass removes the area so the second setting starts from fresh books, not from the
        // first pass's invoices.
        fs::remove_all(root / "area");
        buildBooks();
        setting("RR_GOTO", keep ? "1" : "0");
        EXPECT_LE(import(zipPackage()), 1);
        const auto racn = table("RACN.DBF");
        const Record* cash = invoice(racn, "240003");
        ASSERT_NE(cash, nullptr);
        // The amount field is left-padded, so the leading spaces are stripped before comparing.
        EXPECT_EQ(cash->at("RACNZNEP").substr(cash->at("RACNZNEP").find_first_not_of(' ')),
                  keep ? "109.80" : "0.00")
            << keep;
        EXPECT_EQ(cash->at("RACNDATP"), keep ? "20240116" : "") << keep;
    }
}

TEST_P(ImportTest, CancellingTheSelectionAddsNothingAndLogsNoHeader) {
    buildBooks();
    // A cancelled selection still returns 0 and prints the summary, but no invoice header.
    EXPECT_EQ(import(zipPackage(), {"--answers", writeAnswers("selection cancel\n")}), 0);
    EXPECT_EQ(out.str().find("Prenos izdanih računov"), std::string::npos);
    EXPECT_TRUE(table("RACN.DBF").empty());
    EXPECT_NE(out.str().find("Računi : 0\n"), std::string::npos);
}

TEST_P(ImportTest, APackageWithOnlyTheCompanyAndPartnersAddsZeros) {
    buildBooks();
    books::PackageOptions package;
    // Twelve tables are left out; the package keeps the company and partner data.
    for (const char* code : {"RACN", "RACP", "STRO", "PTXT", "PTNL", "KNZR", "PRAC", "PRAP", "TRCA",
                             "ORGE", "VSTR", "MATE"})
        package.omitTables.insert(code);
    EXPECT_EQ(import(zipPackage(package)), 0) << err.str() << out.str();
    EXPECT_NE(out.str().find("Stranke: 0\nDelavci: 0\nRačuni : 0\n"), std::string::npos);
    // The error log is still created, empty, when nothing fails.
    EXPECT_TRUE(fs::exists(newestErrorLog()));
    EXPECT_EQ(readFile(newestErrorLog()), "");
}

TEST_P(ImportTest, CashInvoicesAbroadTakeTheirDefaultTypesAndLinesTheirMaterials) {
    buildBooks();
    setting("RR_NIVP", "1");
    for (const char* key : {"RR_VPRG_T", "RR_VPTG_T", "RR_VPSG_T", "RR_VPAG_T"})
        setting(key, std::string(key).substr(5, 1) + "7");
    setting("RR_VPR", "11");
    books::PackageOptions package;
    package.extraRecords["RACN"] = {{{"RACNCTRL", "240004"},
                                     {"RACNDATU", "20.01.2024"},
                                     {"RACNPOPA", "0004"},
                                     {"RACNVDOK", "IR"},
                                     {"RACNKDDV", "E"},
                                     {"RACNGZOI", "00112233445566778899aabbccddeeff"},
                                     {"RACNVRPR", "01"}}};
    package.extraRecords["RACP"] = {
        {{"RACPCTRL", "240004"}, {"RACPINDX", "1"}, {"RACPMATE", "9981"}, {"RACPDAVK", "9981"}},
        {{"RACPCTRL", "240004"}, {"RACPINDX", "2"}, {"RACPMATE", "9980"}, {"RACPDAVK", "9981"}},
        {{"RACPCTRL", "240004"}, {"RACPINDX", "3"}, {"RACPMATE", "0100"}, {"RACPDAVK", "9981"}}};
    EXPECT_LE(import(zipPackage(package)), 1) << out.str();

    const auto racn = table("RACN.DBF");
    const Record* cash = invoice(racn, "240004");
    ASSERT_NE(cash, nullptr);
    // Invoice 240004 has RACNKDDV E and its own type 01, yet all four type fields take the
    // defaults set above.
    EXPECT_EQ(
        cash->at("RACNVRPR") + cash->at("RACNVRPQ") + cash->at("RACNVRPS") + cash->at("RACNVRPA"),
        "R7T7S7A7");
    // An ordinary invoice takes RR_VPR instead.
    EXPECT_EQ(invoice(racn, "240001")->at("RACNVRPR"), "11");
    std::map<std::string, std::string> materials;
    for (const Record& r : table("RACP.DBF")) {
        if (r.at("RACPCTRL") == "240004")
            materials[r.at("RACPINDX").substr(r.at("RACPINDX").find_first_not_of(' '))] =
                r.at("RACPMATE");
    }
    EXPECT_EQ(materials["1"], "9981");  // the tariff itself, converted as a tariff
    EXPECT_EQ(materials["2"], "");      // not a client material: no conversion
    const IniFile settings(company() / "kvoini.dbf");
    // The "?" default keeps an absent setting from passing as an empty material.
    EXPECT_EQ(materials["3"], settings.readString("Setup", "DDVMM0", "?"));  // a service
}

TEST_P(ImportTest, DocumentTypesAreConvertedAndThoseNotTransferredSkipped) {
    books::CompanyOptions books;
    // IR converts to RA; the NP entry carries KVOPOM1 "*", and the NP invoice 240009 is the one
    // left out below.
    books.extraRecords["KVOKONV"] = {
        {{"KVOCTRL", "VDOK"}, {"KVOSOUR", "IR"}, {"KVODEST", "RA"}},
        {{"KVOCTRL", "VDOK"}, {"KVOSOUR", "NP"}, {"KVODEST", "NP"}, {"KVOPOM1", "*"}}};
    buildBooks(books);
    books::PackageOptions package;
    package.extraRecords["RACN"] = {
        {{"RACNCTRL", "240009"}, {"RACNDATU", "20.01.2024"}, {"RACNVDOK", "NP"}}};
    EXPECT_LE(import(zipPackage(package)), 1) << out.str();
    const auto racn = table("RACN.DBF");
    EXPECT_EQ(racn.size(), 3u);
    EXPECT_EQ(invoice(racn, "240009"), nullptr);
    for (const Record& r : racn)
        EXPECT_EQ(r.at("RACNVDOK"), "RA");
}

TEST_P(ImportTest, AnInvoiceWithoutPartnerCodeKeepsTheBuyerItNames) {
    buildBooks();
    books::PackageOptions package;
    package.extraRecords["RACN"] = {{{"RACNCTRL", "240008"},
                                     {"RACNDATU", "20.01.2024"},
                                     {"RACNVDOK", "IR"},
                                     {"RACNNAZI", "Kupec brez šifre"},
                                     {"RACNULCA", "Pot 1"},
                                     {"RACNDAVS", "99887766"}}};
    EXPECT_LE(import(zipPackage(package)), 1) << out.str();
    const auto racn = table("RACN.DBF");
    const Record* own = invoice(racn, "240008");
    ASSERT_NE(own, nullptr);
    // No partner code means an empty RACNPOPA, while the buyer's own name, street and tax number
    // are carried over as given.
    EXPECT_EQ(own->at("RACNPOPA"), "");
    EXPECT_EQ(own->at("RACNNAZI"), "Kupec brez šifre");
    EXPECT_EQ(own->at("RACNULCA"), "Pot 1");
    EXPECT_EQ(own->at("RACNDAVS"), "99887766");
}

TEST_P(ImportTest, ANumberTakenAfter249999GoesOnWithLetters) {
    books::CompanyOptions books;
    books.extraRecords["RACN"] = {{{"RACNCTRL", "240001"}, {"RACNDATU", "02.01.2024"}},
                                  {{"RACNCTRL", "249999"}, {"RACNDATU", "03.01.2024"}}};
    buildBooks(books);
    setting("RR_ORIGRACN", "0");
    EXPECT_EQ(import(zipPackage()), 0) << out.str();
    const auto racn = table("RACN.DBF");
    // 240001 is taken and 249999 is the year's highest, so the next free number continues with a
    // letter as 24A000, shown as IR A000/24.
    const Record* moved = invoice(racn, "24A000");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->at("RACNDOKU"), "IR A000/24");
}

TEST_P(ImportTest, OldVatMaterialNamesAreReworded) {
    books::CompanyOptions books;
    books.extraRecords["MATE"] = {
        {{"MATECTRL", "0050"}, {"MATEKRNZ", "KVO9981S"}, {"MATENAZI", "Artikel DDV 22,00-S"}},
        {{"MATECTRL", "0051"}, {"MATEKRNZ", "KVO9982S"}, {"MATENAZI", "Artikel DDV 9,50-S"}},
        {{"MATECTRL", "0052"}, {"MATEKRNZ", "LES"}, {"MATENAZI", "Les 22,00"}}};
    buildBooks(books);
    setting("DDV2013", "0");
    EXPECT_LE(import(zipPackage()), 1);
    std::map<std::string, std::string> names;
    for (const Record& r : table("MATE.DBF"))
        names[r.at("MATECTRL")] = r.at("MATENAZI");
    EXPECT_EQ(names["0050"], "Artikel DDV osnovna stopnja-S");
    EXPECT_EQ(names["0051"], "Artikel DDV znižana stopnja-S");
    // A material whose name has a rate but no KVO998xS code keeps its name.
    EXPECT_EQ(names["0052"], "Les 22,00");
    EXPECT_TRUE(IniFile(company() / "kvoini.dbf").readBool("Setup", "DDV2013", false));
}

TEST_P(ImportTest, AnExhaustedPartnerTemplateStopsTheRunWithItsLogs) {
    buildBooks();
    // With this PSIF setting no new partner code can be found, so the run stops with status 2 and
    // its message on err.
    setting("PSIF", "0104");
    EXPECT_EQ(import(zipPackage()), 2);
    EXPECT_NE(err.str().find("Program ne more dodati nove šifre poslovnega partnerja.\n"
                             "Poskusite spremeniti nastavitev za iskanje nove šifre."),
              std::string::npos)
        << err.str();
    int logs = 0;
    for (const auto& e : fs::directory_iterator(root / "logs"))
        logs += e.path().extension() == ".log";
    // Both .log files are still written when the run stops.
    EXPECT_EQ(logs, 2);
    // Whole documents only: the invoice before the stop is there, the one that needed the
    // partner is not.
    const auto racn = table("RACN.DBF");
    EXPECT_NE(invoice(racn, "240001"), nullptr);
    EXPECT_EQ(invoice(racn, "240002"), nullptr);
    verifyIndexes();
}

TEST_P(ImportTest, AMissingPackageStopsTheReadingWithoutLogFiles) {
    buildBooks();
    EXPECT_EQ(import(root / "nowhere.zip"), 2);
    EXPECT_NE(err.str().find("Podatkov ne morem dodati."), std::string::npos) << err.str();
    // SetUp creates the logs folder, so is_empty has a folder to read even when the run writes
    // nothing.
    EXPECT_TRUE(fs::is_empty(root / "logs"));
}

TEST_P(ImportTest, DebugShowsTheCheckpoints) {
    buildBooks();
    int status = 0;
    {
        // The variable is set only inside this block; SetUp clears DEBUG for every other test.
        const test::ScopedVariable debug("DEBUG", "1");
        status = import(zipPackage());
    }
    EXPECT_LE(status, 1);
    const std::string shown = err.str();
    // The appended newline makes each lookup match a whole line, so "DODAJRACN" does not match
    // "DODAJRACN 1b". A missing text gives npos.
    const auto at = [&](const char* text) { return shown.find(std::string(text) + "\n"); };
    // A missing later checkpoint still passes here, because its npos is the larger side. The next
    // comparison puts it on the left, where npos fails.
    EXPECT_LT(at("DODAJRACN"), at("DODAJRACN 1b"));
    EXPECT_LT(at("DODAJRACN 1b"), at("DODAJRACN 3"));
    EXPECT_LT(at("DODAJRACN 3"), at("STRO"));
    EXPECT_LT(at("STRO 1"), at("STRO 2"));
    // STRO 2 is never on the left of a comparison, so its presence is checked directly.
    EXPECT_NE(at("STRO 2"), std::string::npos);
}

// kindName names a folder containing "._" Cdx, so ABC24._P runs as Cdx and ABC24.P as Nsx.
INSTANTIATE_TEST_SUITE_P(BothKinds, ImportTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo::batch
