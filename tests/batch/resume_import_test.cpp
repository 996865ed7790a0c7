// A transfer killed from outside (at a random moment, no handler of it running) and then run again
// with the same package leaves the books as one uninterrupted transfer does: every record (deletion
// marks included), every index key and every full-text entry the same, every index verified, no
// file left over. The package carries every kind of document, enough of them that the kills land
// inside the adding phase. The fast tier kills a few times per index kind; the long tier 200 times.

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "books_snapshot.h"
#include "import_fixture.h"
#include "kvo/settings/company_settings.h"
#include "xbase/fts/hsx_file.h"

namespace kvo::batch::test {
namespace {

using Clock = std::chrono::steady_clock;

std::string twoDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

std::string number(int serial) {
    char text[8];
    std::snprintf(text, sizeof text, "24%04d", serial);
    return text;
}

std::string dayOf(int n, int month) {
    return twoDigits(1 + n % 28) + "." + twoDigits(month) + ".2024";
}

// `count` documents of every kind after the package's own, a quarter with a new partner: issued
// invoices with three lines, received invoices with their texts, travel orders, pro-forma invoices,
// delivery notes, stock transfers with excise records, and as many statement lines of the client's
// two accounts.
books::PackageOptions generatedPackage(int count) {
    books::PackageOptions options;
    const char* partners[] = {"0001", "0002", "0003"};
    auto& extra = options.extraRecords;
    for (int i = 0; i < count; ++i) {
        const std::string no = number(100 + i);
        const std::string date = dayOf(i, 2);
        std::string partner = partners[i % 3];
        // Every fourth document brings a partner of its own, which the books get with it (and
        // its full-text entry).
        if (i % 4 == 3) {
            char code[8], tax[12];
            std::snprintf(code, sizeof code, "5%03d", i);
            std::snprintf(tax, sizeof tax, "7%07d", i);
            partner = code;
            extra["POPA"].push_back({{"POPACTRL", partner},
                                     {"POPAKRNZ", "NOVI " + std::to_string(i)},
                                     {"POPANAZI", "Novi partner " + std::to_string(i)},
                                     {"POPAKRAJ", "Maribor"},
                                     {"POPADAVS", tax}});
        }
        extra["RACN"].push_back({{"RACNCTRL", no},
                                 {"RACNDATU", date},
                                 {"RACNDATK", date},
                                 {"RACNPOPA", partner},
                                 {"RACNZNES", std::to_string(100 + i) + ".00"},
                                 {"RACNVDOK", "IR"},
                                 {"RACNTDD1", "9981"},
                                 {"RACNVRPR", "01"},
                                 {"RACNVRPS", "02"}});
        for (int l = 1; l <= 3; ++l) {
            extra["RACP"].push_back({{"RACPCTRL", no},
                                     {"RACPINDX", std::to_string(l)},
                                     {"RACPMATE", l == 2 ? "0100" : "0001"},
                                     {"RACPKOLI", std::to_string(l) + ".000"},
                                     {"RACPCENA", "10.5000"},
                                     {"RACPDAVK", "9981"},
                                     {"RACPVRPR", "01"},
                                     {"RACPVDOK", "IR"}});
        }
        extra["STRO"].push_back({{"STROCTRL", no},
                                 {"STROVDOK", "PR"},
                                 {"STRODATU", date},
                                 {"STRODATD", date},
                                 {"STRODATE", date},
                                 {"STRODATF", date},
                                 {"STRODATK", date},
                                 {"STROPOPA", partner},
                                 {"STRONAZI", "Dobavitelj"},
                                 {"STROZNES", std::to_string(50 + i) + ".00"},
                                 {"STROTDD1", "9981"},
                                 {"STROVRS1", "10"}});
        // Each received invoice has a text naming it (every other one the invoice before it).
        extra["PTXT"].push_back({{"PTXTOZNA", "STRA"},
                                 {"PTXTOZN1", no.substr(0, 3)},
                                 {"PTXTCTRL", no.substr(3) + "1"},
                                 {"PTXTTEXT", number(100 + i - i % 2) + " Opis stroska"}});
        extra["PTNL"].push_back({{"PTNLCTRL", no},
                                 {"PTNLDTRZ", date},
                                 {"PTNLPERS", i % 2 ? "0001" : "0002"},
                                 {"PTNLPOPA", partner},
                                 {"PTNLRELA", "Ljubljana - Celje - Ljubljana"},
                                 {"PTNLZNES", "40.00"}});
        const char* kind = i % 3 == 0 ? "P" : i % 3 == 1 ? "D" : "S";
        extra["PRAC"].push_back({{"PRACOZNA", kind},
                                 {"PRACCTRL", no},
                                 {"PRACDATU", date},
                                 {"PRACPOPA", partner},
                                 {"PRACDAVS", *kind == 'S' ? "" : "45678912"},
                                 {"PRACDAVP", *kind == 'S' ? "" : "SI"},
                                 {"PRACNAZI", "Lipa"},
                                 {"PRACULCA", "Naslov stranke 1"}});
        extra["PRAP"].push_back({{"PRAPOZNA", kind},
                                 {"PRAPCTRL", no},
                                 {"PRAPINDX", "1"},
                                 {"PRAPMATE", "0001"},
                                 {"PRAPKOLI", "2.000"},
                                 {"PRAPCENA", "35.4000"},
                                 {"PRAPDAVK", "9981"},
                                 {"PRAPDAVO", "9981"},
                                 {"PRAPVRPR", "01"}});
        if (*kind == 'S') {
            char control[8];
            std::snprintf(control, sizeof control, "%06d", 100 + i);
            extra["TRCA"].push_back({{"TRCACTRL", control},
                                     {"TRCADOKU", "S" + no},
                                     {"TRCAINDX", "1"},
                                     {"TRCADATU", date},
                                     {"TRCAMATE", "0001"},
                                     {"TRCAKOLI", "2.000"},
                                     {"TRCAZNES", "4.92"}});
        }
        const std::string statementDate = dayOf(i / 4, 3);
        extra["KNZR"].push_back({{"KNZROZNA", i % 2 ? "1" : "0"},
                                 {"KNZRDATI", statementDate},
                                 {"KNZRDATS", statementDate},
                                 {"KNZRZAPO", std::to_string(10 + i / 4)},
                                 {"KNZRZAPZ", std::to_string(1 + i % 4)},
                                 {"KNZRVBRE", i % 2 ? "12.00" : "0"},
                                 {"KNZRVDOB", i % 2 ? "0" : "30.00"},
                                 {"KNZRPOPA", partner},
                                 {"KNZROPIS", "Promet"},
                                 {"KNZRVRPR", "01"}});
    }
    return options;
}

// Every selection window takes all of the package's documents.
constexpr const char* kAnswers =
    "selection ok all-dates\nselection ok all-dates\nselection ok all-dates\n"
    "selection ok all-dates\nselection ok all-dates\nselection ok all-dates\n"
    "statements ok from=01.01.2024\n";

class ResumeTest : public ImportTest {
  protected:
    // Books with every kind switched on, the generated package, and a copy of the untouched area
    // each attempt starts from.
    void prepare(int documents) {
        books::CompanyOptions books;
        books.withFullText = true;  // the partner and material full-text files compared too
        buildBooks(books);
        IniFile settings(company() / std::string(kCompanySettingsFile));
        CompanySettings(derivedZipName(folder()), xbase::Date::today().year()).createFile(settings);
        for (const char* kind : {"racn", "stro", "ptnl", "pred", "doba", "trca", "orge", "knzr"})
            settings.writeBool("Setup", kind, true);
        zip = zipPackage(generatedPackage(documents));
        answers = writeAnswers(kAnswers);
        fs::copy(root / "area", root / "pristine", fs::copy_options::recursive);
        pristinePartners = table("POPA.DBF").size();
    }

    void restoreArea() {
        fs::remove_all(root / "area");
        fs::copy(root / "pristine", root / "area", fs::copy_options::recursive);
        fs::remove_all(root / "logs");
        fs::create_directories(root / "logs");
    }

    // kvo-batch on the package as its own process; killed after `killAfter` when given.
    // Returns the exit code, -1 when killed.
    int runProcess(std::optional<std::chrono::microseconds> killAfter = std::nullopt) {
        ChildProcess child(
            buildProgram(KVO_BINARY_DIR, "src/batch/kvo-batch"),
            {"--company", folder(), "--area", xbase::utf8Of(root / "area"), "--zip",
             xbase::utf8Of(zip), "--answers", answers, "--global-ini",
             xbase::utf8Of(root / "KVO.dbf"), "--log-dir", xbase::utf8Of(root / "logs")},
            {root / "output.txt", true});
        if (killAfter) {
            std::this_thread::sleep_for(*killAfter);
            child.kill();
        }
        return child.wait();
    }

    std::vector<fs::path> logFiles(const std::string& ending) {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(root / "logs")) {
            const std::string name = e.path().filename().string();
            if (name.size() >= ending.size() &&
                name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                found.push_back(e.path());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // Kills the transfer `points` times at random moments within an uninterrupted run's time,
    // runs it again each time and compares the books with the uninterrupted transfer's.
    void killAndResume(int documents, int points, unsigned seed) {
        prepare(documents);
        const auto began = Clock::now();
        const int expectedCode = runProcess();
        const auto duration =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began);
        ASSERT_LE(expectedCode, 1) << readFile(root / "output.txt");
        const BooksSnapshot expected = snapshotBooks(company(), kind());
        ASSERT_GT(table("RACN.DBF").size(), static_cast<std::size_t>(documents));
        const auto texts = table("PTXT.DBF");
        ASSERT_GT(std::count_if(texts.begin(), texts.end(),
                                [](const Record& r) { return r.at("PTXTOZNA") == "STRA"; }),
                  documents);
        // The run added partners, and every record has its full-text entry.
        ASSERT_GT(table("POPA.DBF").size(), pristinePartners);
        for (const auto& [dbf, hsx] :
             {std::pair{"POPA.DBF", "popaindx.hsx"}, std::pair{"MATE.DBF", "mateindx.hsx"}}) {
            xbase::DbfOptions readOnly;
            readOnly.mode = xbase::OpenMode::ReadOnly;
            EXPECT_EQ(xbase::fts::HsxFile::open(xbase::FileSystem::native(), company() / hsx, {})
                          ->count(),
                      xbase::DbfTable::open(company() / dbf, readOnly)->recordCount())
                << hsx;
        }

        std::mt19937 random(seed);
        int interrupted = 0;
        for (int point = 0; point < points; ++point) {
            const auto delay = std::chrono::microseconds(random() % duration.count());
            SCOPED_TRACE("kill point " + std::to_string(point) + " after " +
                         std::to_string(delay.count()) + " us of " +
                         std::to_string(duration.count()));
            restoreArea();
            fs::remove(root / "output.txt");
            const int first = runProcess(delay);
            // Finished, not stopped; error lines of documents the killed run already wrote are
            // not repeated, so the rerun may end cleaner than the uninterrupted run.
            ASSERT_LE(runProcess(), expectedCode) << readFile(root / "output.txt");
            const auto diffs = differences(expected, snapshotBooks(company(), kind()));
            for (const std::string& d : diffs)
                ADD_FAILURE() << d;
            verifyAllIndexes();
            // No run log stays unfinished; an interrupted one was written out and says so.
            // (The interrupted run's record stays as its ".part", which an undo can read.)
            for (const fs::path& part : logFiles(".part"))
                EXPECT_NE(part.filename().string().rfind("PRENOS_", 0), 0u) << part;
            std::vector<std::string> runLogs;
            for (const fs::path& log : logFiles(".log")) {
                if (log.filename().string().rfind("PRENOS_NAPAKE_", 0) != 0)
                    runLogs.push_back(readFile(log));
            }
            const auto says = [&](const std::string& text) {
                return std::count_if(runLogs.begin(), runLogs.end(), [&](const std::string& log) {
                    return log.find(text) != std::string::npos;
                });
            };
            if (says("Prenos je bil prekinjen.") > 0) {
                ++interrupted;
                EXPECT_LT(first, 0);
                EXPECT_EQ(says("Najden prekinjen prenos"), 1);
            }
            if (::testing::Test::HasFailure())
                return;
        }
        std::cout << interrupted << " of " << points << " kills interrupted a run log\n";
    }

    void verifyAllIndexes() {
        for (const auto& [dbf, index, oem] :
             {std::tuple{"RACN.DBF", "racnindx", true}, std::tuple{"RACP.DBF", "racpindx", true},
              std::tuple{"STRO.DBF", "stroindx", true}, std::tuple{"PTXT.DBF", "ptxtindx", true},
              std::tuple{"PTNL.DBF", "ptnlindx", true}, std::tuple{"PRAC.DBF", "pracindx", true},
              std::tuple{"PRAP.DBF", "prapindx", true}, std::tuple{"TRCA.DBF", "trcaindx", true},
              std::tuple{"KNZR.DBF", "knzrindx", true}, std::tuple{"POPA.DBF", "popaindx", true},
              std::tuple{"PERS.DBF", "persindx", true}, std::tuple{"MATE.DBF", "mateindx", true},
              std::tuple{"ORGE.DBF", "orgeindx", true},
              std::tuple{"kvokonv.dbf", "kvokonv", false}}) {
            verifyIndex(dbf, index, oem);
        }
    }

    fs::path zip;
    std::string answers;
    std::size_t pristinePartners = 0;
};

TEST_P(ResumeTest, KilledTransferResumesToTheSameBooks) {
    killAndResume(60, 6, 1234);
}

// The long tier: its test names end in _Long.
class ResumeLongTest : public ResumeTest {};

TEST_P(ResumeLongTest, KilledTransferResumesToTheSameBooks) {
    killAndResume(150, 200, 4321);
}

// The long tier's instances: their names end in _Long.
std::string longKindName(const ::testing::TestParamInfo<const char*>& param) {
    return test::kindName(param) + "_Long";
}

INSTANTIATE_TEST_SUITE_P(IndexKinds, ResumeTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);
INSTANTIATE_TEST_SUITE_P(IndexKinds, ResumeLongTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         longKindName);

}  // namespace
}  // namespace kvo::batch::test
