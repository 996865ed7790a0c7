// Pro-forma invoices, delivery notes and stock transfers end to end through kvo-batch: the three
// kinds of the company's PRAC/PRAP kept apart by their kind letter and conversion kind, the
// location difference per kind, duplicates, and the excise records of stock transfers.

#include "import_fixture.h"

namespace kvo::batch {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::Record;
using test::records;

class PracImportTest : public test::ImportTest {
  protected:
    // Only the three kinds of PRAC documents, so that every selection answer is theirs (in the
    // order pro-forma, delivery notes, stock transfers).
    void switchOnPracKinds() {
        for (const char* other : {"racn", "stro", "ptnl", "knzr"})
            setting(other, "0");
        for (const char* kind : {"pred", "doba", "trca"})
            setting(kind, "1");
    }

    // The three windows opened on every date, so that the second run looks at every document.
    std::vector<std::string> allDates() {
        return {"--answers", writeAnswers("selection ok all-dates\nselection ok all-dates\n"
                                          "selection ok all-dates\n")};
    }

    // Headers and items by kind letter and number ("P240001").
    static std::map<std::string, Record> byKey(const std::vector<Record>& rows, const char* kind,
                                               const char* number) {
        std::map<std::string, Record> out;
        for (const Record& r : rows)
            out[r.at(kind) + r.at(number)] = r;
        return out;
    }
    std::multimap<std::string, Record> items() {
        std::multimap<std::string, Record> out;
        for (const Record& r : table("PRAP.DBF"))
            out.emplace(r.at("PRAPOZNA") + r.at("PRAPCTRL"), r);
        return out;
    }
    // Conversion entries of the three kinds: "PRED 240001" -> destination and date.
    std::map<std::string, std::pair<std::string, std::string>> conversions() {
        std::map<std::string, std::pair<std::string, std::string>> out;
        for (const Record& r : records(company() / "kvokonv.dbf", false)) {
            const std::string& kind = r.at("KVOCTRL");
            if (kind == "PRED" || kind == "DOBA" || kind == "PRES" || kind == "TROS")
                out[kind + " " + r.at("KVOSOUR")] = {r.at("KVODEST"), r.at("KVODATU")};
        }
        return out;
    }
    std::multiset<std::string> exciseDocuments() {
        std::multiset<std::string> out;
        for (const Record& r : table("TRCA.DBF"))
            out.insert(r.at("TRCADOKU"));
        return out;
    }
    void verifyPracIndexes() {
        for (const auto& [dbf, index] :
             {std::pair{"PRAC.DBF", "pracindx"}, std::pair{"PRAP.DBF", "prapindx"},
              std::pair{"TRCA.DBF", "trcaindx"}, std::pair{"POPA.DBF", "popaindx"}}) {
            verifyIndex(dbf, index);
        }
        verifyIndex("kvokonv.dbf", "kvokonv", false);
    }
};

std::string count(const std::string& log, const std::string& label) {
    const auto at = log.find("\n" + label);
    return at == std::string::npos ? "?" : log.substr(at + 1, log.find('\n', at + 1) - at - 1);
}

TEST_P(PracImportTest, TheThreeKindsLandOnceWithFieldsItemsExciseAndConversionRecords) {
    buildBooks();
    switchOnPracKinds();
    const fs::path zip = zipPackage();
    EXPECT_LE(import(zip), 1) << err.str() << out.str();
    const std::string log = out.str();

    // Each kind under its own header, in the run's order, with one line per document.
    const auto pred = log.find("\nPrenos izdanih predračunov\n");
    const auto doba = log.find("\nPrenos izdanih dobavnic\n");
    const auto tros = log.find("\nPrenos podatkov o preskladiščenju\n");
    const auto summary = log.find("Prenos podatkov je končan.");
    ASSERT_NE(tros, std::string::npos) << log;
    EXPECT_LT(pred, doba) << log;
    EXPECT_LT(doba, tros) << log;
    const auto between = [&](const char* line, std::size_t from, std::size_t to) {
        const auto at = log.find(std::string("\n") + line + "\n");
        EXPECT_TRUE(at > from && at < to) << line << "\n" << log;
    };
    between("Dodan predračun številka 240001", pred, doba);
    between("Dodana dobavnica številka 240001", doba, tros);
    between("Dodano preskladiščenje številka 240001", tros, summary);
    between("Dodano preskladiščenje številka 240002", tros, summary);
    EXPECT_EQ(count(log, "Dobavnice: "), "Dobavnice: 1");
    EXPECT_EQ(count(log, "Predračuni: "), "Predračuni: 1");
    EXPECT_EQ(count(log, "Trošarina: "), "Trošarina: 2");
    EXPECT_EQ(log.find("NAPAKA"), std::string::npos) << log;

    const auto prac = byKey(table("PRAC.DBF"), "PRACOZNA", "PRACCTRL");
    ASSERT_EQ(prac.size(), 4u);
    for (const auto& [key, r] : prac) {
        EXPECT_EQ(r.at("PRACKNJI"), "99999") << key;
        EXPECT_EQ(r.at("PRACAZUR"), "0") << key;
        EXPECT_EQ(r.at("PRACMKVO"), "*") << key;
        EXPECT_FALSE(r.at("PRACPOPA").empty()) << key;
    }
    // With a tax number the company's partner names the buyer; without one the document keeps
    // the name and address it brought.
    const Record& proForma = prac.at("P240001");
    EXPECT_EQ(proForma.at("PRACPOPA"), "0101");
    EXPECT_EQ(proForma.at("PRACNAZI"), "Trgovina Lipa d.o.o.");
    EXPECT_EQ(proForma.at("PRACULCA"), "Dunajska 101");
    EXPECT_EQ(proForma.at("PRACPOST") + " " + proForma.at("PRACKRAJ"), "1000 Ljubljana");
    EXPECT_EQ(proForma.at("PRACDATU"), "20240105");
    EXPECT_EQ(prac.at("D240001").at("PRACULCA"), "Ob žici 4");
    EXPECT_EQ(prac.at("S240001").at("PRACNAZI"), "Mesarija Žnidaršič");
    EXPECT_EQ(prac.at("S240001").at("PRACULCA"), "Naslov stranke 1");

    const auto prap = items();
    EXPECT_EQ(prap.size(), 5u);
    EXPECT_EQ(prap.count("P240001"), 2u);
    for (const auto& [key, r] : prap) {
        EXPECT_EQ(r.at("PRAPPOPA"), prac.at(key).at("PRACPOPA")) << key;
        EXPECT_FALSE(r.at("PRAPSYXD").empty()) << key;
        EXPECT_EQ(r.at("PRAPSYXT").size(), 8u) << key;
        EXPECT_EQ(r.at("PRAPVRPR"), "01") << key;
        EXPECT_EQ(r.at("PRAPDAVK"), "9981") << key;
        EXPECT_EQ(r.at("PRAPDAVO"), "9981") << key;
    }
    std::set<std::string> materials;
    for (auto [it, end] = prap.equal_range("P240001"); it != end; ++it)
        materials.insert(it->second.at("PRAPMATE"));
    EXPECT_EQ(materials, (std::set<std::string>{"0200", "9981"}));

    // Each stock transfer's own excise records, once.
    EXPECT_EQ(exciseDocuments(), (std::multiset<std::string>{"S240001", "S240001", "S240002"}));
    using Entry = std::pair<std::string, std::string>;
    EXPECT_EQ(conversions(),
              (std::map<std::string, Entry>{{"PRED 240001", {"240001", "20240105"}},
                                            {"DOBA 240001", {"240001", "20240109"}},
                                            {"PRES 240001", {"240001", "20240111"}},
                                            {"PRES 240002", {"240002", "20240118"}}}));
    verifyPracIndexes();

    // The same package again, every date open: nothing new, nothing reported.
    EXPECT_EQ(import(zip, allDates()), 0) << err.str() << out.str();
    EXPECT_EQ(count(out.str(), "Trošarina: "), "Trošarina: 0");
    EXPECT_EQ(count(out.str(), "Predračuni: "), "Predračuni: 0");
    EXPECT_EQ(count(out.str(), "Dobavnice: "), "Dobavnice: 0");
    EXPECT_EQ(table("PRAC.DBF").size(), 4u);
    EXPECT_EQ(table("PRAP.DBF").size(), 5u);
    EXPECT_EQ(table("TRCA.DBF").size(), 3u);
    EXPECT_EQ(readFile(newestErrorLog()), "");
    verifyPracIndexes();
}

// Delivery notes keep their numbers while their difference setting is off; the other two kinds
// take the location's difference, and the excise records follow their stock transfer's new
// number. A number that is not an integer keeps it unshifted.
TEST_P(PracImportTest, TheDifferenceAppliesPerKind) {
    buildBooks();
    switchOnPracKinds();
    setting("c_ID", "1,Trgovina,0;2,Bar,3000");
    setting("D_DIFERENCA", "0");
    books::PackageOptions package;
    package.extraRecords["PRAC"] = {
        {{"PRACOZNA", "P"}, {"PRACCTRL", "24A001"}, {"PRACDATU", "06.01.2024"}}};
    const fs::path zip = zipPackage(package);
    EXPECT_LE(import(zip, {"--location", "2"}), 1) << err.str() << out.str();

    const auto prac = byKey(table("PRAC.DBF"), "PRACOZNA", "PRACCTRL");
    std::set<std::string> keys;
    for (const auto& [key, r] : prac)
        keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string>{"P243001", "P24A001", "D240001", "S243001", "S243002"}));
    const auto prap = items();
    EXPECT_EQ(prap.count("P243001"), 2u);
    EXPECT_EQ(prap.count("D240001"), 1u);
    EXPECT_EQ(prap.count("S243002"), 1u);
    EXPECT_EQ(exciseDocuments(), (std::multiset<std::string>{"S243001", "S243001", "S243002"}));
    const auto konv = conversions();
    for (const char* entry : {"PRED 243001", "PRED 24A001", "DOBA 240001", "PRES 243001"})
        EXPECT_EQ(konv.count(entry), 1u) << entry;
    EXPECT_NE(out.str().find("Dodan predračun številka 243001\n"), std::string::npos);

    EXPECT_EQ(import(zip, {"--location", "2", "--answers", allDates()[1]}), 0) << out.str();
    EXPECT_EQ(table("PRAC.DBF").size(), 5u);
    EXPECT_EQ(table("TRCA.DBF").size(), 3u);
    verifyPracIndexes();
}

TEST_P(PracImportTest, ANegativeDifferenceIsNeverApplied) {
    buildBooks();
    switchOnPracKinds();
    setting("c_ID", "1,Trgovina,0;2,Bar,-5");
    EXPECT_LE(import(zipPackage(), {"--location", "2"}), 1) << out.str();
    const auto prac = byKey(table("PRAC.DBF"), "PRACOZNA", "PRACCTRL");
    EXPECT_EQ(prac.count("P240001"), 1u);
    EXPECT_EQ(prac.count("S240002"), 1u);
}

// A document the books hold under its kind and number is reported once, recorded as
// transferred, and the other kinds' documents with the same number go in.
TEST_P(PracImportTest, ADuplicateIsReportedOnceAndOnlyForItsOwnKind) {
    const struct {
        const char* kind;
        const char* conversion;
        const char* line;
    } cases[] = {
        {"P", "PRED", "NAPAKA! Predračun s številko 240001 že obstaja."},
        {"D", "DOBA", "NAPAKA! Dobavnica s številko 240001 že obstaja."},
        {"S", "PRES", "NAPAKA! Preskladiščenje s številko 240001 že obstaja."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::remove_all(root / "area");
        books::CompanyOptions books;
        books.extraRecords["PRAC"] = {
            {{"PRACOZNA", c.kind}, {"PRACCTRL", "240001"}, {"PRACDATU", "02.01.2024"}}};
        buildBooks(books);
        switchOnPracKinds();
        const fs::path zip = zipPackage();
        EXPECT_EQ(import(zip), 1) << out.str();
        EXPECT_NE(out.str().find(std::string(c.line) + "\n"), std::string::npos) << out.str();
        EXPECT_EQ(readFile(newestErrorLog()).rfind("NAPAKA"), 0u);

        const auto prac = byKey(table("PRAC.DBF"), "PRACOZNA", "PRACCTRL");
        EXPECT_EQ(prac.size(), 4u);
        EXPECT_EQ(prac.at(std::string(c.kind) + "240001").at("PRACDATU"), "20240102");
        // The books' own document has no items; the others bring theirs.
        std::map<std::string, std::size_t> expected{{"P", 2}, {"D", 1}, {"S", 1}};
        expected[c.kind] = 0;
        const auto prap = items();
        for (const auto& [kind, n] : expected)
            EXPECT_EQ(prap.count(kind + "240001"), n) << kind;
        const auto konv = conversions();
        EXPECT_EQ(konv.at(std::string(c.conversion) + " 240001"),
                  (std::pair<std::string, std::string>{"240001", "20240102"}));

        EXPECT_EQ(import(zip, allDates()), 0) << out.str();
        EXPECT_EQ(out.str().find("NAPAKA"), std::string::npos) << out.str();
        EXPECT_EQ(table("PRAC.DBF").size(), 4u);
    }
}

// Excise records the company holds under a stock transfer's number are not copied again; a
// stock transfer left out by the window brings neither items nor excise records.
TEST_P(PracImportTest, ExciseRecordsAreCopiedOnlyWhereTheCompanyHasNone) {
    books::CompanyOptions books;
    books.extraRecords["TRCA"] = {
        {{"TRCACTRL", "000900"}, {"TRCADOKU", "S240001"}, {"TRCAINDX", "1"}, {"TRCAMATE", "0001"}}};
    buildBooks(books);
    switchOnPracKinds();
    books::PackageOptions package;
    package.extraRecords["PRAC"] = {{{"PRACOZNA", "S"},
                                     {"PRACCTRL", "240003"},
                                     {"PRACDATU", "19.01.2024"},
                                     {"PRACPOPA", "0002"}}};
    package.extraRecords["TRCA"] = {
        {{"TRCACTRL", "000004"}, {"TRCADOKU", "S240003"}, {"TRCAINDX", "1"}}};
    const fs::path zip = zipPackage(package);
    EXPECT_LE(import(zip, {"--answers", writeAnswers("selection ok\nselection ok\n"
                                                     "selection ok to=240002\n")}),
              1)
        << out.str();
    EXPECT_EQ(count(out.str(), "Trošarina: "), "Trošarina: 2");
    std::multiset<std::string> controls;
    for (const Record& r : table("TRCA.DBF"))
        controls.insert(r.at("TRCADOKU") + "/" + r.at("TRCACTRL"));
    EXPECT_EQ(controls, (std::multiset<std::string>{"S240001/000900", "S240002/000003"}));
    EXPECT_EQ(items().count("S240003"), 0u);
    verifyPracIndexes();
}

// A conversion entry counts only while the books hold its document under the entry's own kind:
// the pro-forma invoice that left the books goes in again, the delivery note the books still
// hold (under the same number) stays transferred without a word.
TEST_P(PracImportTest, AConversionEntryWhoseDocumentLeftTheBooksIsDropped) {
    books::CompanyOptions books;
    books.extraRecords["PRAC"] = {
        {{"PRACOZNA", "D"}, {"PRACCTRL", "240001"}, {"PRACDATU", "09.01.2024"}}};
    books.extraRecords["KVOKONV"] = {
        {{"KVOCTRL", "PRED"}, {"KVOSOUR", "240001"}, {"KVODEST", "240001"}},
        {{"KVOCTRL", "DOBA"}, {"KVOSOUR", "240001"}, {"KVODEST", "240001"}}};
    buildBooks(books);
    switchOnPracKinds();
    EXPECT_EQ(import(zipPackage(), allDates()), 0) << out.str();
    EXPECT_EQ(count(out.str(), "Predračuni: "), "Predračuni: 1");
    EXPECT_EQ(count(out.str(), "Dobavnice: "), "Dobavnice: 0");
    const auto prac = byKey(table("PRAC.DBF"), "PRACOZNA", "PRACCTRL");
    EXPECT_EQ(prac.count("P240001"), 1u);
    EXPECT_EQ(items().count("D240001"), 0u);
    int entries = 0;
    for (const Record& r : records(company() / "kvokonv.dbf", false))
        entries += r.at("KVOCTRL") == "PRED";
    EXPECT_EQ(entries, 1);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, PracImportTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo::batch
