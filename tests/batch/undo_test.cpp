// kvo-batch --undo end to end: a transfer taken back leaves the books as they were before it
// (deleted records aside) with every index right, the same package then comes over again as
// it did the first time; an undo that would overwrite another user's change refuses and
// changes nothing; "last" takes transfers back newest first.

#include <regex>

#include "import_fixture.h"
#include "kvo/import/run_record.h"
#include "kvo/store/data_module.h"

namespace kvo::batch {
namespace {

using test::ImportTest;
using test::Record;
using test::records;
namespace fs = std::filesystem;

using Books = std::map<std::string, std::vector<Record>>;

class UndoTest : public ImportTest {
  protected:
    int undo(const std::string& run) {
        out.str("");
        err.str("");
        const Options options =
            parseOptions({"--undo", run, "--company", folder(), "--global-ini",
                          (root / "KVO.dbf").string(), "--log-dir", (root / "logs").string()});
        BatchSession session(out, err);
        startSession(session, options, root);
        return undoTransfer(session, options, out);
    }

    // Every table of the company folder, live records only. Times of day ("hh:nn:ss") are left
    // out: two transfers of one package differ only in them.
    Books books() {
        static const std::regex time("\\d\\d:\\d\\d:\\d\\d");
        Books out;
        for (const auto& e : fs::directory_iterator(company())) {
            std::string name = e.path().filename().string();
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (fs::path(name).extension() != ".DBF" || name == "KVOINI.DBF")
                continue;
            auto rows = records(e.path(), name != "KVOKONV.DBF");
            for (Record& r : rows) {
                for (auto& [field, value] : r) {
                    if (std::regex_match(value, time))
                        value = "hh:nn:ss";
                }
            }
            out[name] = std::move(rows);
        }
        return out;
    }

    IniDocument settings() { return IniFile(company() / "kvoini.dbf").document(); }

    // Every file of the company folder, byte for byte.
    std::map<std::string, std::string> files() {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(company()))
            out[e.path().filename().string()] = test::readFile(e.path());
        return out;
    }

    // Every table of the books that has the suite's index file, verified with it.
    void verifyAll() {
        const std::string ext = kind() == IndexKind::Cdx ? ".cdx" : ".nsx";
        int verified = 0;
        for (const char* code : {"PERS", "POPA", "RACN", "RACP", "PRAC", "PRAP", "TRCA", "STRO",
                                 "PTNL", "KNZR", "PTXT", "MATE", "ORGE"}) {
            std::string index = code;
            for (char& c : index)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            index += "indx";
            if (fs::exists(company() / (std::string(code) + ".DBF")) &&
                fs::exists(company() / (index + ext))) {
                verifyIndex(std::string(code) + ".DBF", index);
                ++verified;
            }
        }
        verifyIndex("kvokonv.dbf", "kvokonv", false);
        EXPECT_GE(verified, 8);
    }

    // kvo-batch as a process of its own, killed from outside (SIGKILL) as soon as it shows the
    // debug checkpoint `checkpoint`; where exactly it dies is up to the scheduler.
    void importKilledAt(const fs::path& zip, const std::string& checkpoint) {
        const fs::path binary = test::buildProgram(KVO_BINARY_DIR, "src/batch/kvo-batch");
        ASSERT_TRUE(fs::exists(binary)) << binary;
        // The checkpoints are shown on standard error with DEBUG set.
        const test::ScopedVariable debug("DEBUG", "1");
        test::ChildStreams streams;
        streams.errorToPipe = true;
        test::ChildProcess child(
            binary,
            {"--company", folder(), "--zip", xbase::utf8Of(zip), "--global-ini",
             xbase::utf8Of(root / "KVO.dbf"), "--log-dir", xbase::utf8Of(root / "logs")},
            streams);
        const std::string seen = child.readErrorUntil(checkpoint);
        child.kill();
        child.wait();
        EXPECT_NE(seen.find(checkpoint), std::string::npos) << seen;
    }

    std::vector<RunRecord> runRecords() {
        return findRunRecords(xbase::FileSystem::native(), root / "logs");
    }

    // Changes a field of an invoice the transfer added, as another user of the books would.
    void changeInvoice(const std::string& number, const std::string& field,
                       const std::string& value) {
        auto racn =
            openBookTable(xbase::FileSystem::native(), company() / "RACN.DBF", "racnindx", kind());
        xbase::DbfTable& t = racn->table();
        racn->setOrder(std::size_t{1});
        ASSERT_TRUE(t.seek(number)) << number;
        t.setText(t.fieldPos(field), value);
        t.commit();
    }
};

TEST_P(UndoTest, ATransferTakenBackLeavesTheBooksAsBeforeAndComesOverAgainTheSame) {
    buildBooks();
    setting("osvezipodatkeostranki", "1");
    const fs::path zip = zipPackage();
    const Books before = books();
    const IniDocument settingsBefore = settings();

    ASSERT_LE(import(zip), 1) << out.str();
    const Books once = books();
    ASSERT_NE(once, before);
    // The run record lies beside the log files, under their stamp, and holds the books'
    // changes: appended records and before-images of changed ones.
    auto recorded = runRecords();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_TRUE(recorded[0].finished);
    EXPECT_TRUE(fs::exists(root / "logs" / ("PRENOS_" + recorded[0].stamp + ".log")));
    int appended = 0, changed = 0;
    for (const RecordedWrite& w : recorded[0].writes)
        (w.before.empty() ? appended : changed) += 1;
    EXPECT_GT(appended, 10);
    EXPECT_GT(changed, 0);
    EXPECT_FALSE(recorded[0].settings.empty());

    ASSERT_EQ(undo(recorded[0].stamp), 0) << out.str();
    EXPECT_TRUE(logged("Prenos " + recorded[0].stamp + " je preklican.")) << out.str();
    bool undoLogged = false;
    for (const auto& e : fs::directory_iterator(root / "logs")) {
        if (e.path().filename().string().rfind("PREKLIC_PRENOSA_", 0) == 0)
            undoLogged = test::readFile(e.path()).find(" je preklican.\r\n") != std::string::npos;
    }
    EXPECT_TRUE(undoLogged);
    EXPECT_EQ(books(), before);
    EXPECT_TRUE(settingChanges(settingsBefore, settings()).empty());
    verifyAll();
    EXPECT_TRUE(runRecords()[0].undoneAt.has_value());
    // Taken back once is enough.
    EXPECT_EQ(undo(recorded[0].stamp), 2);
    EXPECT_EQ(undo("last"), 2);

    // The conversion records went with it: the package comes over whole again.
    ASSERT_LE(import(zip), 1) << out.str();
    EXPECT_TRUE(logged("Računi : 3")) << out.str();
    EXPECT_EQ(books(), once);
    verifyAll();
}

TEST_P(UndoTest, AnUndoRefusesWhenAnotherUserChangedARecordOfTheTransfer) {
    buildBooks();
    ASSERT_LE(import(zipPackage()), 1) << out.str();
    changeInvoice("240002", "RACNNAZI", "Popravljeno ročno");
    const auto unchanged = files();

    EXPECT_EQ(undo("last"), 2) << out.str();
    const std::string said = out.str();
    EXPECT_NE(said.find("ni mogoče preklicati"), std::string::npos) << said;
    EXPECT_NE(said.find("RACN.DBF zapis "), std::string::npos) << said;
    // Only the changed invoice is named.
    EXPECT_EQ(said.find("RACP.DBF"), std::string::npos) << said;
    EXPECT_EQ(files(), unchanged);
    EXPECT_FALSE(runRecords()[0].undoneAt.has_value());
}

TEST_P(UndoTest, LastTakesTransfersBackNewestFirst) {
    buildBooks();
    const Books before = books();
    ASSERT_LE(import(zipPackage()), 1) << out.str();
    const Books first = books();
    books::PackageOptions more;
    more.extraRecords["RACN"] = {
        {{"RACNCTRL", "240004"}, {"RACNDATU", "20.01.2024"}, {"RACNVDOK", "IR"}}};
    ASSERT_LE(import(zipPackage(more)), 1) << out.str();
    EXPECT_TRUE(logged("Računi : 1")) << out.str();
    // A package of another company stops the reading before the books are touched: no run
    // record is left to stand in the way.
    books::PackageOptions foreign;
    foreign.facts.taxNumber = "87654321";
    EXPECT_EQ(import(zipPackage(foreign)), 2) << out.str();
    const auto runs = runRecords();
    ASSERT_EQ(runs.size(), 2u);

    // The older one waits for the newer.
    EXPECT_EQ(undo(runs[0].stamp), 2);
    EXPECT_TRUE(logged("Prenosa " + runs[0].stamp +
                       " ni mogoče preklicati, dokler ni preklican poznejši prenos " +
                       runs[1].stamp + "."))
        << out.str();

    ASSERT_EQ(undo("last"), 0) << out.str();
    EXPECT_TRUE(logged("Prenos " + runs[1].stamp + " je preklican.")) << out.str();
    EXPECT_EQ(books(), first);
    ASSERT_EQ(undo("last"), 0) << out.str();
    EXPECT_TRUE(logged("Prenos " + runs[0].stamp + " je preklican.")) << out.str();
    EXPECT_EQ(books(), before);
    verifyAll();
    EXPECT_EQ(undo("last"), 2);
    EXPECT_TRUE(logged("Ni prenosa, ki bi ga bilo mogoče preklicati.")) << out.str();
}

TEST_P(UndoTest, PartnersSharedInTheDataRootWaitForALaterTransferOfAnotherCompany) {
    const std::string other =
        std::string(folder()).find("._") != std::string::npos ? "XYZ24._P" : "XYZ24.P";
    books::CompanyOptions first;
    first.folder = folder();
    first.inDataRoot = {"POPA"};
    books::CompanyOptions second = first;
    second.folder = other;
    second.facts.taxNumber = "87654321";
    books::buildDataRoot(root / "area", {first, second});
    const fs::path sharedPartners = root / "area" / "POPA.DBF";
    ASSERT_TRUE(fs::exists(sharedPartners));
    const auto partnersBefore = records(sharedPartners);

    ASSERT_LE(import(zipPackage()), 1) << out.str();
    ASSERT_GT(records(sharedPartners).size(), partnersBefore.size());
    // The other company's invoices may now name the partners this transfer added.
    books::PackageOptions package;
    package.facts.taxNumber = "87654321";
    ASSERT_LE(run({"--company", other, "--zip", zipPackage(package).string()}), 1) << out.str();
    const auto runs = runRecords();
    ASSERT_EQ(runs.size(), 2u);

    EXPECT_EQ(undo("last"), 2) << out.str();
    EXPECT_TRUE(logged("Prenosa " + runs[0].stamp +
                       " ni mogoče preklicati, dokler ni preklican poznejši prenos " +
                       runs[1].stamp + "."))
        << out.str();
}

TEST_P(UndoTest, AnInterruptedTransferIsTakenBackFromWhatItsRecordHolds) {
    buildBooks();
    const fs::path zip = zipPackage();
    const Books before = books();
    importKilledAt(zip, "STRO 2");
    const auto runs = runRecords();
    ASSERT_EQ(runs.size(), 1u);

    ASSERT_EQ(undo("last"), 0) << out.str();
    EXPECT_EQ(books(), before);
    verifyAll();
    ASSERT_LE(import(zip), 1) << out.str();
    EXPECT_TRUE(logged("Računi : 3")) << out.str();
}

TEST_P(UndoTest, AConversionRecordTheTransferDeletedComesBackAfterAPackOfTheTable) {
    // An entry for an invoice that left the books: the transfer deletes it and carries the
    // invoice again.
    books::CompanyOptions options;
    options.extraRecords["KVOKONV"] = {
        {{"KVOCTRL", "RACN"}, {"KVOSOUR", "240001"}, {"KVODEST", "240001"}}};
    buildBooks(options);
    Books before = books();
    ASSERT_LE(import(zipPackage()), 1) << out.str();
    // Loading the company packs the conversion table: the deleted entry leaves the file.
    const Options show =
        parseOptions({"--show-company", folder(), "--global-ini", (root / "KVO.dbf").string()});
    {
        BatchSession session(out, err);
        startSession(session, show, root);
        ASSERT_EQ(showCompany(session, show, out), 0) << err.str();
    }

    ASSERT_EQ(undo("last"), 0) << out.str();
    Books after = books();
    // It comes back at the end of the table.
    for (Books* b : {&before, &after})
        std::sort((*b)["KVOKONV.DBF"].begin(), (*b)["KVOKONV.DBF"].end());
    EXPECT_EQ(after, before);
    verifyAll();
}

INSTANTIATE_TEST_SUITE_P(BothIndexKinds, UndoTest, ::testing::Values("ABC24._P", "ABC24.P"));

}  // namespace
}  // namespace kvo::batch
