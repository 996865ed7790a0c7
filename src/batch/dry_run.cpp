#include "batch/dry_run.h"

#include <unistd.h>

#include <ostream>

#include "kvo/app/environment.h"
#include "kvo/app/routines.h"
#include "kvo/store/company_load.h"
#include "kvo/store/fields.h"

namespace kvo::batch {

namespace {

namespace fs = std::filesystem;

// The table found case-blind in `folder`, or an empty path.
fs::path tableIn(const std::string& folder, const std::string& file) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(resolvePath(folder), ec)) {
        if (e.is_regular_file() && xbase::upperUtf8(e.path().filename().string()) == file)
            return e.path();
    }
    return {};
}

std::unique_ptr<xbase::DbfTable> openReadOnly(const fs::path& dbf) {
    xbase::DbfOptions options;
    options.mode = xbase::OpenMode::ReadOnly;
    return xbase::DbfTable::open(dbf, options);
}

std::uint32_t recordCount(const fs::path& dbf) {
    return dbf.empty() ? 0 : openReadOnly(dbf)->recordCount();
}

// Code and name of every record appended after the first `before`.
std::vector<std::string> appended(const fs::path& dbf, std::uint32_t before, const char* code,
                                  const char* name) {
    std::vector<std::string> out;
    if (dbf.empty())
        return out;
    auto t = openReadOnly(dbf);
    const std::uint32_t count = t->recordCount();
    for (std::uint32_t recno = before + 1; recno <= count; ++recno) {
        t->go(recno);
        if (!t->deleted())
            out.push_back(field::text(*t, code) + " " + field::text(*t, name));
    }
    return out;
}

void list(std::ostream& out, const std::string& heading, const std::vector<std::string>& lines) {
    out << heading << " (" << lines.size() << ")" << (lines.empty() ? "" : ":") << "\n";
    for (const std::string& line : lines)
        out << "  " << line << "\n";
}

}  // namespace

DryRunArea::DryRunArea(BatchSession& session) : session_(session) {
    // The area's names are upper-cased; the files keep their own case.
    const fs::path root = resolvePath(session.env.dataRoot);
    const fs::path company = resolvePath(session.company.companyDir);
    const std::string folder =
        company.filename().empty() ? company.parent_path().filename() : company.filename();
    scratch_ = session.env.tempDir / ("kvo-poskus-" + std::to_string(::getpid()));
    fs::remove_all(scratch_);
    const fs::path area = scratch_ / "area";
    fs::create_directories(area);
    for (const auto& e : fs::directory_iterator(root)) {
        if (e.is_regular_file())
            fs::copy_file(e.path(), area / e.path().filename());
    }
    if (fs::is_directory(company))
        fs::copy(company, area / folder, fs::copy_options::recursive);

    session.env.dataRoot = area.string() + "/";
    selectCompany(session.env, session.company.companyName, session.company);
    if (!session.company.popaDir.empty())
        partners_ = tableIn(session.company.popaDir, "POPA.DBF");
    materials_ = tableIn(session.company.companyDir, "MATE.DBF");
    partnersBefore_ = recordCount(partners_);
    materialsBefore_ = recordCount(materials_);
}

DryRunArea::~DryRunArea() {
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
}

void DryRunArea::report(std::ostream& out) const {
    const RunState& run = session_.core.run;
    out << "\nPOSKUSNI PRENOS: knjige podjetja in nastavitve so ostale nespremenjene.\n";
    out << "Prenos bi dodal:\n";
    for (const KindTotals& k : run.totals.kinds()) {
        out << "  " << kindTitle(k.kind) << ": " << k.added;
        if (!k.firstNumber.empty())
            out << " (" << k.firstNumber << " - " << k.lastNumber << ")";
        out << ", preskočenih " << k.skipped << ", zavrnjenih " << k.refused << "\n";
    }
    list(out, "Novi poslovni partnerji",
         appended(partners_, partnersBefore_, "POPACTRL", "POPANAZI"));
    list(out, "Novi materiali", appended(materials_, materialsBefore_, "MATECTRL", "MATENAZI"));
    std::vector<std::string> types;
    for (const auto& dialog : session_.ui.typeDialogs()) {
        for (const TransactionTypeRow& row : dialog) {
            if (row.novo)
                types.push_back(row.vproiz + " " + row.izopis + " -> " + row.vprov);
        }
    }
    list(out, "Vrste prometov stranke brez konverzije", types);
    list(out, "Napake", run.errors);
}

}  // namespace kvo::batch
