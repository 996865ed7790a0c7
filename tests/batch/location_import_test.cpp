// A client that sends from one source location and later from two: the single location is that
// location (its ID keys the partners, its difference shifts and keys the documents), so the
// same package read again from that location, once a second one is listed beside it, adds
// nothing. Books that a single location filled while its entries were keyed the former way
// (partners under the whole c_ID text or under no suffix, documents unshifted) are recognised
// too, and their entries move to the location's keys.

#include "import_fixture.h"

namespace kvo::batch {
namespace {

namespace fs = std::filesystem;
using test::Record;
using test::records;

constexpr const char* kOneLocation = "2,Trgovina,5000";
constexpr const char* kTwoLocations = "1,Trgovina 1;2,Trgovina,5000";
constexpr const char* kNothingAdded =
    "Dodano:\n\nStranke: 0\nDelavci: 0\nRačuni : 0\nStroški: 0\nDobavnice: 0\nPredračuni: 0\n"
    "Trošarina: 0\nPotni nalogi : 0\nŽiro računi : 0\nStroškovna mesta : 0\n";

class LocationImportTest : public test::ImportTest {
  protected:
    // The kinds the client package has documents of: issued and received invoices, travel
    // orders and pro-forma invoices.
    void switchOnDocumentKinds() {
        for (const char* kind : {"racn", "stro", "ptnl", "pred"})
            setting(kind, "1");
        for (const char* kind : {"knzr", "doba", "trca", "orge"})
            setting(kind, "0");
    }

    // One import with every window of the four kinds opened on every date, so that a second
    // run looks at every document again.
    int importAll(const fs::path& zip, std::vector<std::string> more = {}) {
        more.insert(more.end(), {"--answers", writeAnswers("selection ok all-dates\n"
                                                           "selection ok all-dates\n"
                                                           "selection ok all-dates\n"
                                                           "selection ok all-dates\n")});
        return import(zip, more);
    }

    // How many records the books and the conversion table hold, per file.
    std::map<std::string, std::size_t> sizes() {
        std::map<std::string, std::size_t> out;
        for (const char* file : {"RACN.DBF", "RACP.DBF", "STRO.DBF", "PTNL.DBF", "PRAC.DBF",
                                 "PRAP.DBF", "POPA.DBF", "PERS.DBF"})
            out[file] = table(file).size();
        out["kvokonv.dbf"] = records(company() / "kvokonv.dbf", false).size();
        return out;
    }

    // The partner entries as a run wrote them when the location suffix was `suffix`: the
    // client's code followed by it, cut to the width of KVOSOUR.
    void keyPartnersWithSuffix(const std::string& suffix) {
        xbase::DbfOptions options;
        options.codePage = xbase::CodePage::Cp1250;
        options.mode = xbase::OpenMode::Exclusive;
        auto t = xbase::DbfTable::open(company() / "kvokonv.dbf", options);
        const int kind = t->fieldPos("KVOCTRL");
        const int source = t->fieldPos("KVOSOUR");
        for (t->goTop(); !t->eof(); t->next()) {
            if (t->getText(kind) == "POPA") {
                t->setText(source, t->getText(source) + suffix);
                t->post();
            }
        }
        t->close();
    }

    bool nothingAdded() const { return out.str().find(kNothingAdded) != std::string::npos; }
};

TEST_P(LocationImportTest, ASecondLocationFindsWhatTheSingleLocationTransferred) {
    buildBooks();
    switchOnDocumentKinds();
    setting("c_ID", kOneLocation);
    const fs::path zip = zipPackage();

    EXPECT_LE(importAll(zip), 1) << err.str() << out.str();
    EXPECT_TRUE(logged("Oznaka prenosa: 2")) << out.str();
    EXPECT_NE(out.str().find("Dodano:\n\nStranke: 2\nDelavci: 1\nRačuni : 3\nStroški: 3\n"
                             "Dobavnice: 0\nPredračuni: 1\nTrošarina: 0\nPotni nalogi : 3\n"),
              std::string::npos)
        << out.str();
    // The location's difference applies to its only location as to a chosen one.
    const auto racn = table("RACN.DBF");
    EXPECT_NE(invoice(racn, "245001"), nullptr);
    EXPECT_EQ(invoice(racn, "240001"), nullptr);
    const auto before = sizes();

    setting("c_ID", kTwoLocations);
    EXPECT_LE(importAll(zip, {"--location", "2"}), 1) << err.str() << out.str();
    EXPECT_TRUE(nothingAdded()) << out.str();
    EXPECT_EQ(sizes(), before);
    verifyIndexes();
}

// A company that transferred with one location before holds entries of the former form. Its
// next transfer with that location adds nothing, and neither does a later one from the same
// location beside a second: the entries were moved to the location's keys on the way.
TEST_P(LocationImportTest, EntriesOfTheFormerFormAreFoundAndMovedToTheLocationsKeys) {
    for (const bool idpopa : {true, false}) {
        SCOPED_TRACE(idpopa ? "IDPOPA on" : "IDPOPA off");
        fs::remove_all(root / "area");
        buildBooks();
        switchOnDocumentKinds();
        setting("IDPOPA", idpopa ? "1" : "0");
        const fs::path zip = zipPackage();
        // What the former runs of the single location wrote: documents under the client's own
        // numbers (no difference), partners under the suffix of the whole list (IDPOPA on) or
        // under none (IDPOPA off).
        EXPECT_LE(importAll(zip), 1) << err.str() << out.str();
        if (idpopa)
            keyPartnersWithSuffix(kOneLocation);
        const auto racn = table("RACN.DBF");
        ASSERT_NE(invoice(racn, "240001"), nullptr);
        const auto before = sizes();

        setting("c_ID", kOneLocation);
        EXPECT_LE(importAll(zip), 1) << err.str() << out.str();
        EXPECT_TRUE(nothingAdded()) << out.str();
        EXPECT_EQ(sizes(), before);
        // The invoices keep their numbers; their entries now carry the location's keys.
        EXPECT_EQ(conversions("RACN"),
                  (std::map<std::string, std::string>{
                      {"245001", "240001"}, {"245002", "240002"}, {"245003", "240003"}}));
        for (const auto& [source, dest] : conversions("POPA"))
            EXPECT_EQ(source.back(), '2') << source << " -> " << dest;

        setting("c_ID", kTwoLocations);
        EXPECT_LE(importAll(zip, {"--location", "2"}), 1) << err.str() << out.str();
        EXPECT_TRUE(nothingAdded()) << out.str();
        EXPECT_EQ(sizes(), before);
        verifyIndexes();
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, LocationImportTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo::batch
