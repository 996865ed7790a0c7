/*
 * Sets up a scratch copy of the data area for a trial run and reports what that run would add. The
 * constructor copies the root's files and the company folder into a per-process temporary folder,
 * points the session at the copy, selects the company again and notes how many records the partner
 * and material tables hold. report() then lists each kind's totals, the records appended beyond
 * those counts, the client's transaction types marked new, and the run's errors. The destructor
 * deletes the scratch folder and selects the company again under the original root.
 */
#include "kvo/import/dry_run_area.h"

#include "kvo/app/environment.h"
#include "kvo/app/routines.h"
#include "kvo/store/company_load.h"
#include "kvo/store/fields.h"
#include "xbase/codepage/codepage.h"
#include "xbase/io/process.h"
#include "xbase/io/utf8_path.h"

namespace kvo {

namespace {

namespace fs = std::filesystem;

// The table found case-blind in `folder`, or an empty path.
fs::path tableIn(const std::string& folder, const std::string& file) {
    // An error while listing the folder ends the loop and gives an empty path, which the callers
    // treat as no table.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(resolvePath(folder), ec)) {
        // Only the found name is upper-cased, so `file` must be given in upper case.
        if (e.is_regular_file() && xbase::upperUtf8(xbase::utf8Of(e.path().filename())) == file)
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
    // When no table was found, the count is 0.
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
    // Record numbers start at 1: with before 40 and 43 records, records 41 to 43 are listed, and
    // deleted ones are left out.
    for (std::uint32_t recno = before + 1; recno <= count; ++recno) {
        t->go(recno);
        if (!t->deleted())
            out.push_back(field::text(*t, code) + " " + field::text(*t, name));
    }
    return out;
}

void list(std::vector<std::string>& out, const std::string& heading,
          const std::vector<std::string>& lines) {
    // Example: heading "Napake" with two lines gives "Napake (2):"; with no lines it gives "Napake
    // (0)" and no colon.
    out.push_back(heading + " (" + std::to_string(lines.size()) + ")" + (lines.empty() ? "" : ":"));
    for (const std::string& line : lines)
        out.push_back("  " + line);
}

}  // namespace

DryRunArea::DryRunArea(Session& session)
    : session_(session),
      originalRoot_(session.env.dataRoot),
      companyName_(session.company.companyName) {
    // The area's names are upper-cased; the files keep their own case.
    const fs::path root = resolvePath(session.env.dataRoot);
    const fs::path company = resolvePath(session.company.companyDir);
    const fs::path folder =
        company.filename().empty() ? company.parent_path().filename() : company.filename();
    // The process id keeps the folders of concurrent trial runs apart, and remove_all clears
    // anything already under that name.
    scratch_ = session.env.tempDir / ("kvo-poskus-" + std::to_string(xbase::process::id()));
    fs::remove_all(scratch_);
    const fs::path area = scratch_ / "area";
    fs::create_directories(area);
    // Only the root's top-level files are copied; of its folders, only the company's folder is
    // copied.
    for (const auto& e : fs::directory_iterator(root)) {
        if (e.is_regular_file())
            fs::copy_file(e.path(), area / e.path().filename());
    }
    if (fs::is_directory(company))
        fs::copy(company, area / folder, fs::copy_options::recursive);

    // The empty last component makes the root string end in a separator.
    session.env.dataRoot = xbase::utf8Of(area / "");
    // Selecting the company again resolves its folders under the copy, so the table lookups below
    // and the run itself use the copied files.
    selectCompany(session.env, companyName_, session.company);
    // Without a partner folder, partners_ stays empty, and report() lists no new partners.
    if (!session.company.popaDir.empty())
        partners_ = tableIn(session.company.popaDir, "POPA.DBF");
    materials_ = tableIn(session.company.companyDir, "MATE.DBF");
    partnersBefore_ = recordCount(partners_);
    materialsBefore_ = recordCount(materials_);
}

DryRunArea::~DryRunArea() {
    // Removal errors are ignored so that the destructor cannot throw.
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
    // The root is restored before the company is selected again, so the company is looked up in
    // the real area.
    session_.env.dataRoot = originalRoot_;
    try {
        selectCompany(session_.env, companyName_, session_.company);
    } catch (...) {
        // The real area is read again when the company is next chosen.
    }
}

std::vector<std::string> DryRunArea::report(
    const std::vector<TransactionTypeRow>& offeredTypes) const {
    const RunState& run = session_.run;
    std::vector<std::string> out;
    out.push_back("POSKUSNI PRENOS: knjige podjetja in nastavitve so ostale nespremenjene.");
    out.push_back("Prenos bi dodal:");
    for (const KindTotals& k : run.totals.kinds()) {
        std::string line = "  " + kindTitle(k.kind) + ": " + std::to_string(k.added);
        // A kind's number range appears only when it recorded a first number.
        if (!k.firstNumber.empty())
            line += " (" + k.firstNumber + " - " + k.lastNumber + ")";
        line += ", preskočenih " + std::to_string(k.skipped) + ", zavrnjenih " +
                std::to_string(k.refused);
        out.push_back(line);
    }
    list(out, "Novi poslovni partnerji",
         appended(partners_, partnersBefore_, "POPACTRL", "POPANAZI"));
    list(out, "Novi materiali", appended(materials_, materialsBefore_, "MATECTRL", "MATENAZI"));
    std::vector<std::string> types;
    for (const TransactionTypeRow& row : offeredTypes) {
        if (row.novo)
            types.push_back(row.vproiz + " " + row.izopis + " -> " + row.vprov);
    }
    list(out, "Vrste prometov stranke brez konverzije", types);
    list(out, "Napake", run.errors);
    return out;
}

}  // namespace kvo
