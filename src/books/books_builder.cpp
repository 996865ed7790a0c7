/*
 * Builds test books. Each company folder gets the service tables with their indexes, and
 * optionally full-text files beside POPA and MATE. buildDataRoot runs buildCompany once per entry
 * in order. buildCompany validates the options, then builds or reuses each table through build. A
 * later company can reuse a POPA, VSTR or ORGE table that an earlier one left in the data root.
 */
#include "books/books_builder.h"

#include <algorithm>
#include <stdexcept>

#include "books/ascii.h"
#include "books/build_steps.h"
#include "books/table_writer.h"
#include "kvo/store/full_text.h"
#include "xbase/dbf/dbf_table.h"
#include "xbase/fts/hsx_file.h"
#include "xbase/io/utf8_path.h"

namespace kvo::books {

namespace {

BuiltTable build(const std::filesystem::path& folder, const TableSchema& schema,
                 const std::vector<Row>& rows, IndexKind kind) {
    const std::filesystem::path table = folder / schema.fileName;
    writeTable(table, schema, rows, kind);
    // The index is written only after the table file exists, and the result pairs the two paths.
    return BuiltTable{table, writeIndex(table, schema, kind)};
}

// One entry per record of the table, in record order, as the import keeps them.
void writeFullText(const BuiltTable& built, const char* fileName, IndexKind kind,
                   std::string (*textOf)(const xbase::DbfTable&)) {
    const std::filesystem::path file = built.table.parent_path() / fileName;
    if (std::filesystem::exists(file))
        return;  // a table in the data root an earlier company built
    xbase::DbfOptions options;
    options.mode = xbase::OpenMode::ReadOnly;
    // The lock family follows the company's index kind, so the table is opened the way that kind's
    // books are.
    options.family = kind == IndexKind::Nsx ? xbase::LockFamily::Nsx : xbase::LockFamily::Cdx;
    auto table = xbase::DbfTable::open(built.table, options);
    auto hsx = xbase::fts::HsxFile::create(xbase::FileSystem::native(), file, {});
    const std::uint32_t count = table->recordCount();
    for (std::uint32_t recno = 1; recno <= count; ++recno) {
        table->go(recno);
        // Every record gets an entry, deleted ones too, so entry numbers stay equal to record
        // numbers. A deleted record's entry is then removed by its record number.
        hsx->add(textOf(*table));
        if (table->deleted())
            hsx->remove(recno);
    }
    hsx->close();
}

BuiltCompany buildCompany(const std::filesystem::path& dataRoot, const CompanyOptions& options) {
    if (options.folder.empty()) {
        throw std::invalid_argument("books: a company needs a folder name");
    }
    // Both option sets are checked before any folder is created, so bad options leave nothing on
    // disk.
    checkCodes(options.omitTables, serviceTableCodes(), "omitTables");
    checkCodes(options.inDataRoot, {"POPA", "VSTR", "ORGE"}, "inDataRoot");
    BuiltCompany company{
        dataRoot / xbase::pathFromUtf8(options.folder), indexKindOfFolder(options.folder), {}};
    std::filesystem::create_directories(company.folder);

    CompanyFacts facts = options.facts;
    // Only the local copy is cleared, so the caller's facts stay untouched.
    if (!options.withTaxNumber) {
        facts.taxNumber.clear();
    }
    const SchemaVariant variant{options.withVstrVari, options.withOrgeVari};
    for (const std::string& code : serviceTableCodes()) {
        if (listed(options.omitTables, code)) {
            continue;
        }
        TableSchema schema = serviceSchema(code, variant);
        dropFields(schema, options.omitFields);
        const bool inRoot = listed(options.inDataRoot, code);
        const std::filesystem::path folder = inRoot ? dataRoot : company.folder;
        // A table an earlier company already built in the data root is neither rebuilt nor given
        // extra records. Only its paths are recorded, with the index path worked out for this
        // company's kind.
        if (inRoot && std::filesystem::exists(folder / schema.fileName)) {
            company.tables[code] = {
                folder / schema.fileName,
                indexPath(folder / schema.fileName, schema.index, company.kind)};
            continue;
        }
        // Without withRecords the sample rows are dropped, but extraRecords are still appended.
        std::vector<Row> sample =
            options.withRecords ? serviceRows(code, facts) : std::vector<Row>{};
        company.tables[code] =
            build(folder, schema,
                  rowsFor(schema, std::move(sample), options.extraRecords, options.omitFields),
                  company.kind);
    }
    // POPA and MATE count when built or reused. A full-text file that already exists is kept by
    // writeFullText.
    if (options.withFullText) {
        if (company.tables.count("POPA"))
            writeFullText(company.tables["POPA"], "popaindx.hsx", company.kind, partnerFullText);
        if (company.tables.count("MATE"))
            writeFullText(company.tables["MATE"], "mateindx.hsx", company.kind, materialFullText);
    }
    return company;
}

}  // namespace

// Case-blind by upper-casing first. "demo24._p" ends in "._P" and gives Cdx, while "DEMO24.P" ends
// in "4.P" and gives Nsx; a name under three characters is always Nsx.
IndexKind indexKindOfFolder(std::string_view folderName) {
    const std::string name = upperAscii(folderName);
    if (name.size() >= 3) {
        const std::string tail = name.substr(name.size() - 3);
        for (const char* cdx : {"._P", "._O", "._D", "._Z", "._B"}) {
            if (tail == cdx) {
                return IndexKind::Cdx;
            }
        }
    }
    return IndexKind::Nsx;
}

std::vector<BuiltCompany> buildDataRoot(const std::filesystem::path& dataRoot,
                                        const std::vector<CompanyOptions>& companies) {
    std::filesystem::create_directories(dataRoot);
    std::vector<BuiltCompany> built;
    for (const CompanyOptions& options : companies) {
        built.push_back(buildCompany(dataRoot, options));
    }
    return built;
}

}  // namespace kvo::books
