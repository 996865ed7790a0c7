#include "books/books_builder.h"

#include <algorithm>
#include <stdexcept>

#include "books/ascii.h"
#include "books/build_steps.h"
#include "books/table_writer.h"

namespace kvo::books {

namespace {

BuiltTable build(const std::filesystem::path& folder, const TableSchema& schema,
                 const std::vector<Row>& rows, IndexKind kind) {
    const std::filesystem::path table = folder / schema.fileName;
    writeTable(table, schema, rows, kind);
    return BuiltTable{table, writeIndex(table, schema, kind)};
}

BuiltCompany buildCompany(const std::filesystem::path& dataRoot, const CompanyOptions& options) {
    if (options.folder.empty()) {
        throw std::invalid_argument("books: a company needs a folder name");
    }
    checkCodes(options.omitTables, serviceTableCodes(), "omitTables");
    checkCodes(options.inDataRoot, {"POPA", "VSTR", "ORGE"}, "inDataRoot");
    BuiltCompany company{dataRoot / options.folder, indexKindOfFolder(options.folder), {}};
    std::filesystem::create_directories(company.folder);

    CompanyFacts facts = options.facts;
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
        if (inRoot && std::filesystem::exists(folder / schema.fileName)) {
            company.tables[code] = {
                folder / schema.fileName,
                indexPath(folder / schema.fileName, schema.index, company.kind)};
            continue;
        }
        std::vector<Row> sample =
            options.withRecords ? serviceRows(code, facts) : std::vector<Row>{};
        company.tables[code] =
            build(folder, schema,
                  rowsFor(schema, std::move(sample), options.extraRecords, options.omitFields),
                  company.kind);
    }
    return company;
}

}  // namespace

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
