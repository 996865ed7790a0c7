// A second import of issued invoices that looks at every invoice again (the selection's dates
// cleared, or a source location's transfer mark): an invoice the import wrote with another cost
// centre than the client's still counts as transferred, while one the client changed after the
// transfer is reported as replaced.

#include "import_fixture.h"

namespace kvo::batch {
namespace {

using test::ImportTest;
using test::Record;
namespace fs = std::filesystem;

std::string replacedLine(const std::string& number) {
    return "NAPAKA! Račun s številko " + number +
           " je že bil prenesen v SELUN, vrendar je bil naknadno pobrisan, namesto njega pa "
           "kreiran nov račun.";
}

// How the settings have the import write the cost centre.
enum class CostCentre { Client, Cleared, Fixed };

struct RerunCase {
    CostCentre centre;
    bool originalNumbers;
    bool location;  // a second source location: the transfer mark, and its number difference
};

std::string describe(const RerunCase& c) {
    const char* centre = c.centre == CostCentre::Client    ? "client's"
                         : c.centre == CostCentre::Cleared ? "RR_STRM off"
                                                           : "R_RACNSTRM 0009";
    return std::string(centre) + (c.originalNumbers ? ", RR_ORIGRACN on" : ", RR_ORIGRACN off") +
           (c.location ? ", location 2" : ", no location");
}

class IssuedRerunTest : public ImportTest {
  protected:
    // Fresh books where only issued invoices go in, with the cost-centre settings of `centre`.
    void freshBooks(CostCentre centre, bool originalNumbers, bool location) {
        fs::remove_all(root / "area");
        buildBooks();
        for (const char* kind : {"stro", "ptnl"})
            setting(kind, "0");
        setting("RR_ORIGRACN", originalNumbers ? "1" : "0");
        setting("RR_STRM", centre == CostCentre::Cleared ? "0" : "1");
        setting("R_RACNSTRM", centre == CostCentre::Fixed ? "0009" : "");
        if (location)
            setting("c_ID", "1,Trgovina,0;2,Bar,3000");
        location_ = location;
    }

    // An import whose selection window takes "Briši vse datume"; with a location the window
    // starts without dates anyway.
    int importAllDates(const fs::path& zip) {
        std::vector<std::string> more{"--answers", writeAnswers("selection ok all-dates\n")};
        if (location_)
            more.insert(more.end(), {"--location", "2"});
        return import(zip, more);
    }

    std::string bookedCentre(const std::string& number) {
        const auto racn = table("RACN.DBF");
        const Record* r = invoice(racn, number);
        return r ? r->at("RACNSTRM") : "(none)";
    }

    bool location_ = false;
};

TEST_P(IssuedRerunTest, ASecondImportOfTheSamePackageAddsAndReportsNothing) {
    std::vector<RerunCase> cases;
    for (const CostCentre centre : {CostCentre::Client, CostCentre::Cleared, CostCentre::Fixed})
        for (const bool original : {true, false})
            for (const bool location : {false, true})
                cases.push_back({centre, original, location});
    const fs::path zip = zipPackage();
    for (const RerunCase& c : cases) {
        SCOPED_TRACE(describe(c));
        freshBooks(c.centre, c.originalNumbers, c.location);
        ASSERT_LE(importAllDates(zip), 1) << err.str() << out.str();
        ASSERT_EQ(table("RACN.DBF").size(), 3u) << out.str();
        // Invoice 240001 carries the client's cost centre 0001: what the books got differs
        // from it in two of the three settings.
        const std::string first = c.location ? "243001" : "240001";
        const char* expected = c.centre == CostCentre::Client    ? "0001"
                               : c.centre == CostCentre::Cleared ? ""
                                                                 : "0009";
        EXPECT_EQ(bookedCentre(first), expected);

        EXPECT_EQ(importAllDates(zip), 0) << out.str();
        EXPECT_EQ(out.str().find("NAPAKA!"), std::string::npos) << out.str();
        EXPECT_NE(out.str().find("Računi : 0\n"), std::string::npos) << out.str();
        EXPECT_EQ(test::readFile(newestErrorLog()), "");
        EXPECT_EQ(table("RACN.DBF").size(), 3u);
        EXPECT_EQ(table("RACP.DBF").size(), 4u);
        EXPECT_EQ(conversions("RACN").size(), 3u);
    }
}

// An invoice of the client's that changed after its transfer in what the import carries over
// still counts as another invoice under the same number; a change the import would not carry
// over does not.
TEST_P(IssuedRerunTest, AnInvoiceTheClientChangedAfterItsTransferIsReported) {
    struct Change {
        CostCentre centre;
        const char* costCentre;  // the client's cost centre of 240005 in the second package
        const char* date;        // and its date
        bool reported;
    };
    const Change changes[] = {
        {CostCentre::Client, "0003", "20.01.2024", true},
        {CostCentre::Client, "0002", "21.01.2024", true},
        {CostCentre::Cleared, "0002", "21.01.2024", true},
        {CostCentre::Fixed, "0002", "21.01.2024", true},
        {CostCentre::Cleared, "0003", "20.01.2024", false},
        {CostCentre::Fixed, "0003", "20.01.2024", false},
    };
    const auto package = [&](const char* costCentre, const char* date) {
        books::PackageOptions options;
        options.extraRecords["RACN"] = {{{"RACNCTRL", "240005"},
                                         {"RACNDATU", date},
                                         {"RACNPOPA", "0001"},
                                         {"RACNVDOK", "IR"},
                                         {"RACNSTRM", costCentre}}};
        return zipPackage(options);
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(describe({change.centre, true, false}) + ", then " + change.costCentre +
                     " on " + change.date);
        freshBooks(change.centre, true, false);
        ASSERT_LE(importAllDates(package("0002", "20.01.2024")), 1) << out.str();
        ASSERT_EQ(table("RACN.DBF").size(), 4u) << out.str();

        const int status = importAllDates(package(change.costCentre, change.date));
        EXPECT_EQ(out.str().find(replacedLine("240001")), std::string::npos) << out.str();
        if (change.reported) {
            EXPECT_EQ(status, 1);
            EXPECT_NE(out.str().find(replacedLine("240005") + "\n"), std::string::npos)
                << out.str();
        } else {
            EXPECT_EQ(status, 0) << out.str();
            EXPECT_EQ(out.str().find("NAPAKA!"), std::string::npos) << out.str();
        }
        // Original numbers kept: the number is taken, so nothing is added either way.
        EXPECT_EQ(table("RACN.DBF").size(), 4u);
    }
}

// Invoices written with the client's cost centres stay transferred when the settings later
// clear or fix the cost centre.
TEST_P(IssuedRerunTest, CostCentreSettingsChangedAfterATransferLeaveItsInvoicesTransferred) {
    const fs::path zip = zipPackage();
    for (const CostCentre later : {CostCentre::Cleared, CostCentre::Fixed}) {
        SCOPED_TRACE(describe({later, false, false}));
        freshBooks(CostCentre::Client, false, false);
        ASSERT_LE(importAllDates(zip), 1) << out.str();
        setting("RR_STRM", later == CostCentre::Cleared ? "0" : "1");
        setting("R_RACNSTRM", later == CostCentre::Fixed ? "0009" : "");

        EXPECT_EQ(importAllDates(zip), 0) << out.str();
        EXPECT_EQ(out.str().find("NAPAKA!"), std::string::npos) << out.str();
        EXPECT_EQ(table("RACN.DBF").size(), 3u);
    }
}

// The check reads the books' invoice where the other end-to-end tests find it in both index
// kinds; one kind keeps this table of whole runs short.
INSTANTIATE_TEST_SUITE_P(Cdx, IssuedRerunTest, ::testing::Values("ABC24._P"), test::kindName);

}  // namespace
}  // namespace kvo::batch
