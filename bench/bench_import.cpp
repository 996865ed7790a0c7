// The adding phase of an import at the size of a large client: a company whose books already
// hold EXISTING invoice lines (a tenth as many invoices), and a package of INVOICES invoices
// with ten lines each, as many received invoices and as many bank statement lines. Prints the
// reading phase's time (unpack, pack, index), the adding phase's documents per second for
// each of the three kinds, and how much the process's peak memory grew during the adding
// phase (run it with two package sizes to see that it does not grow with them).
// Usage: bench_import [FOLDER] [INVOICES=100000] [EXISTING=1000000] [cdx|nsx] [power|process]
// (the last: the durability of the run's transactions; power-loss safe by default)
// FOLDER (default: the system's temporary folder) gets a subfolder that is removed afterwards.

#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "books/books_builder.h"
#include "books/package_archive.h"
#include "kvo/acquisition/string_decoder.h"
#include "kvo/import/import_run.h"
#include "kvo/store/company_load.h"
#include "kvo/ui/scripted_ui.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace kvo;

constexpr int kLinesPerInvoice = 10;

// Invoice number `n` (0-based) of a run of numbers starting in year `firstYear`: 9 999 numbers
// per year.
std::string number(std::uint32_t n, int firstYear) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%04u", firstYear + static_cast<int>(n / 9999),
                  n % 9999 + 1);
    return text;
}

// A client or company table with its index, in exclusive use as a generator fills it.
std::unique_ptr<xbase::IndexedTable> openExclusive(const fs::path& file, xbase::LockFamily family) {
    xbase::DbfOptions options;
    options.mode = xbase::OpenMode::Exclusive;
    options.codePage = xbase::CodePage::Cp852;
    options.family = family;
    return xbase::IndexedTable::open(file, options);
}

// The generated records and index pages written out.
void finish(xbase::IndexedTable& table) {
    table.table().commit();
    for (const auto& f : table.indexFiles())
        f->flush();
}

// Appends `invoices` invoices with ten lines each to a RACN/RACP pair opened exclusive.
void appendInvoices(const fs::path& racnFile, const fs::path& racpFile, std::uint32_t invoices,
                    int firstYear, xbase::LockFamily family) {
    auto racn = openExclusive(racnFile, family);
    auto racp = openExclusive(racpFile, family);
    xbase::DbfTable& h = racn->table();
    xbase::DbfTable& l = racp->table();
    const int hCtrl = h.fieldPos("RACNCTRL"), hDate = h.fieldPos("RACNDATU"),
              hPopa = h.fieldPos("RACNPOPA"), hVdok = h.fieldPos("RACNVDOK"),
              hZnes = h.fieldPos("RACNZNES"), hTdd = h.fieldPos("RACNTDD1"),
              hVrpr = h.fieldPos("RACNVRPR");
    const int lCtrl = l.fieldPos("RACPCTRL"), lIndx = l.fieldPos("RACPINDX"),
              lMate = l.fieldPos("RACPMATE"), lKoli = l.fieldPos("RACPKOLI"),
              lCena = l.fieldPos("RACPCENA"), lDavk = l.fieldPos("RACPDAVK"),
              lVrpr = l.fieldPos("RACPVRPR");
    const char* partners[] = {"0001", "0002", "0003", "0004"};
    const char* materials[] = {"0001", "0100", "0200"};
    const xbase::Date first = xbase::Date::fromYmd(2024, 1, 1);
    for (std::uint32_t n = 0; n < invoices; ++n) {
        const std::string ctrl = number(n, firstYear);
        h.append();
        h.setText(hCtrl, ctrl);
        h.setDate(hDate, first.addDays(n % 300));
        h.setText(hPopa, partners[n % 4]);
        h.setText(hVdok, "IR");
        h.setNumber(hZnes, 100 + n % 1000);
        h.setText(hTdd, "9981");
        h.setText(hVrpr, "01");
        h.post();
        for (int i = 1; i <= kLinesPerInvoice; ++i) {
            l.append();
            l.setText(lCtrl, ctrl);
            l.setNumber(lIndx, i);
            l.setText(lMate, materials[(n + i) % 3]);
            l.setNumber(lKoli, i);
            l.setNumber(lCena, 10.5 * i);
            l.setText(lDavk, "9981");
            l.setText(lVrpr, "01");
            l.post();
        }
    }
    finish(*racn);
    finish(*racp);
}

// Appends `count` received invoices numbered from year 10 on to the client's STRO.
void appendReceived(const fs::path& stroFile, std::uint32_t count, xbase::LockFamily family) {
    auto stro = openExclusive(stroFile, family);
    xbase::DbfTable& t = stro->table();
    const char* partners[] = {"0001", "0002", "0003", "0004"};
    const xbase::Date first = xbase::Date::fromYmd(2024, 1, 1);
    for (std::uint32_t n = 0; n < count; ++n) {
        const xbase::Date date = first.addDays(n % 300);
        t.append();
        t.setText(t.fieldPos("STROCTRL"), number(n, 10));
        t.setText(t.fieldPos("STROVDOK"), "PR");
        for (const char* f : {"STRODATU", "STRODATD", "STRODATE", "STRODATF", "STRODATK"})
            t.setDate(t.fieldPos(f), date);
        t.setText(t.fieldPos("STROPOPA"), partners[n % 4]);
        t.setNumber(t.fieldPos("STROZNES"), 100 + n % 1000);
        t.setText(t.fieldPos("STROTDD1"), "9981");
        t.setText(t.fieldPos("STROVRS1"), "10");
        t.post();
    }
    finish(*stro);
}

// Appends `count` lines of the client's accounts "0" and "1" (the service numbers each line of an
// account, in five digits), a hundred per statement and a statement a day from February 2024 on
// (after the package's own lines).
void appendStatementLines(const fs::path& knzrFile, std::uint32_t count, xbase::LockFamily family) {
    auto knzr = openExclusive(knzrFile, family);
    xbase::DbfTable& t = knzr->table();
    const char* partners[] = {"0001", "0002", "0003", "0004"};
    const xbase::Date first = xbase::Date::fromYmd(2024, 2, 1);
    for (std::uint32_t n = 0; n < count; ++n) {
        const xbase::Date date = first.addDays(static_cast<int>(n / 100));
        t.append();
        t.setText(t.fieldPos("KNZROZNA"), n % 2 ? "1" : "0");
        t.setDate(t.fieldPos("KNZRDATI"), date);
        t.setDate(t.fieldPos("KNZRDATS"), date);
        t.setNumber(t.fieldPos("KNZRZAPO"), 4 + n / 100);
        t.setNumber(t.fieldPos("KNZRZAPZ"), 1 + n % 100);
        t.setNumber(t.fieldPos(n % 2 ? "KNZRVBRE" : "KNZRVDOB"), 10 + n % 500);
        t.setText(t.fieldPos("KNZRPOPA"), partners[n % 4]);
        t.setText(t.fieldPos("KNZROPIS"), "Promet");
        t.setText(t.fieldPos("KNZRVRPR"), "01");
        t.post();
    }
    finish(*knzr);
}

// Processor seconds this process has used, in all its threads.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Remembers when each kind's run-log header was shown, so that each kind gets its own time,
// elapsed and on the processor (the second varies less with what else the machine does).
class TimingUi : public ScriptedUi {
  public:
    struct Mark {
        std::string header;
        Clock::time_point at;
        double cpu = 0;
    };
    struct Span {
        double seconds = 0;
        double cpuSeconds = 0;
    };

    void appendLog(const std::string& line) override {
        if (line.rfind("Prenos ", 0) == 0)
            marks.push_back({line, Clock::now(), cpuSeconds()});
        ScriptedUi::appendLog(line);
    }
    // The time from `header` to the next header (or to `end`).
    Span spanOf(const std::string& header, const Mark& end) const {
        for (std::size_t i = 0; i < marks.size(); ++i) {
            if (marks[i].header == header) {
                const Mark& until = i + 1 < marks.size() ? marks[i + 1] : end;
                return {std::chrono::duration<double>(until.at - marks[i].at).count(),
                        until.cpu - marks[i].cpu};
            }
        }
        return {};
    }
    std::vector<Mark> marks;
};

// The peak resident size of this process in KiB since the last reset.
long peakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::uint32_t invoices =
        argc > 2 ? static_cast<std::uint32_t>(std::stoul(argv[2])) : 100000;
    const std::uint32_t existing =
        argc > 3 ? static_cast<std::uint32_t>(std::stoul(argv[3])) : 1000000;
    const bool nsx = argc > 4 && std::string(argv[4]) == "nsx";
    const fs::path dir = base / "kvo-bench-import";
    fs::remove_all(dir);
    const std::string folder = nsx ? "BENCH24.P" : "BENCH24._P";
    const auto family = nsx ? xbase::LockFamily::Nsx : xbase::LockFamily::Cdx;

    auto start = Clock::now();
    books::CompanyOptions company;
    company.folder = folder;
    const books::BuiltCompany built = books::buildDataRoot(dir / "area", {company}).front();
    appendInvoices(built.tables.at("RACN").table, built.tables.at("RACP").table,
                   existing / kLinesPerInvoice, 0, family);
    books::PackageOptions package;
    package.kind = built.kind;
    const auto client = books::buildClientPackage(dir / "client", package);
    appendInvoices(client.at("RACN").table, client.at("RACP").table, invoices, 10, family);
    appendReceived(client.at("STRO").table, invoices, family);
    appendStatementLines(client.at("KNZR").table, invoices, family);
    for (const auto& e : fs::directory_iterator(dir / "client")) {
        const std::string ext = e.path().extension().string();
        if (ext == ".cdx" || ext == ".CDX" || ext == ".nsx" || ext == ".NSX")
            fs::remove(e.path());
    }
    const std::string password = "bench-package-password";
    const DecoderKey key{0x1357, 0x2468, 0x0101};
    books::zipPackage(dir / "client", dir / "paket.zip", password);
    std::printf(
        "books: %u existing lines, package of %u invoices (%u lines), %u received invoices and "
        "%u statement lines, built in %.1f s\n",
        existing, invoices, invoices * kLinesPerInvoice, invoices, invoices, seconds(start));
    std::fflush(stdout);

    Session session;
    session.env.dataRoot = normaliseArea((dir / "area").string());
    session.env.tempDir = dir / "tmp";
    fs::create_directories(session.env.tempDir);
    TimingUi ui;
    // The statements of 2024: the window proposes this year's when the books hold none.
    ui.queueStatements(
        {true, [](StatementSelection& s) { s.dates.from = xbase::Date::fromYmd(2024, 1, 1); }});
    ui.keepHistory(false);  // as kvo-batch runs
    selectCompany(session.env, folder, session.company);
    if (!loadCompany(session.env, session.company, session.data, ui, xbase::Date::today()))
        return 2;
    session.company.sourceDir = dir.string() + "/";
    session.company.zipName = "paket.zip";
    session.company.settings.set("FTPprenos", false);
    session.company.settings.set("knzr", true);

    RunOptions options;
    options.reading.tempDir = session.env.tempDir;
    options.reading.global.arhivGeslo = encodeString(password, key);
    options.reading.global.kodSeme = key.seed;
    options.reading.global.kodMnozitelj = key.multiplier;
    options.reading.global.kodPristevek = key.addend;
    options.reading.today = xbase::Date::today();
    options.logFolder = dir;
    if (argc > 5 && std::string(argv[5]) == "process")
        options.batches.durability = xbase::Durability::Process;
    ImportRun run(session, ui, nullptr, options);
    start = Clock::now();
    if (!run.readingPhase()) {
        std::fprintf(stderr, "the reading phase stopped\n");
        return 2;
    }
    std::printf("reading phase: %.1f s\n", seconds(start));
    std::fflush(stdout);

    resetPeak();
    const long before = peakKiB();
    start = Clock::now();
    run.addingPhase();
    const TimingUi::Mark end{"", Clock::now(), cpuSeconds()};
    const double took = seconds(start);
    const int added = session.run.counters[kInvoicesAdded];
    const int received = session.run.counters[kCostsAdded];
    const int lines = session.run.counters[kBankItemsAdded];
    const TimingUi::Span invoiceSpan = ui.spanOf("Prenos izdanih računov", end);
    const TimingUi::Span receivedSpan = ui.spanOf("Prenos prejetih faktur", end);
    const TimingUi::Span statementSpan = ui.spanOf("Prenos podatkov o žiro računih", end);
    std::printf(
        "adding phase: %.1f s; peak memory %ld KiB at the start, %ld KiB during (+%ld KiB)\n", took,
        before, peakKiB(), peakKiB() - before);
    const auto report = [](const char* what, int count, const TimingUi::Span& span,
                           const char* unit, int linesEach) {
        std::printf("  %s: %d in %.1f s = %.0f %s/s", what, count, span.seconds,
                    count / span.seconds, unit);
        if (linesEach > 0)
            std::printf(" (%.0f lines/s)", count * linesEach / span.seconds);
        std::printf("; %.0f %s per processor second\n", count / span.cpuSeconds, unit);
    };
    report("issued invoices", added, invoiceSpan, "invoices", kLinesPerInvoice);
    report("received invoices", received, receivedSpan, "invoices", 0);
    report("bank statement lines", lines, statementSpan, "lines", 0);
    std::printf("  error lines: %zu%s%s\n", session.run.errors.size(),
                session.run.errors.empty() ? "" : ", the first: ",
                session.run.errors.empty() ? "" : session.run.errors.front().c_str());
    fs::remove_all(dir);
    const bool all = added >= static_cast<int>(invoices) &&
                     received >= static_cast<int>(invoices) && lines >= static_cast<int>(invoices);
    return all ? 0 : 1;
}
