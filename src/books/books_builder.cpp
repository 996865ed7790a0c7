#include "books/books_builder.h"

#include <algorithm>
#include <stdexcept>

#include "books/ascii.h"
#include "books/table_writer.h"

namespace kvo::books {

namespace {

bool listed(const std::set<std::string>& codes, const std::string& code) {
    for (const std::string& c : codes) {
        if (upperAscii(c) == code) {
            return true;
        }
    }
    return false;
}

void checkCodes(const std::set<std::string>& codes, const std::vector<std::string>& known,
                const char* option) {
    for (const std::string& c : codes) {
        if (std::find(known.begin(), known.end(), upperAscii(c)) == known.end()) {
            throw std::invalid_argument(std::string("books: ") + option + ": no table " + c);
        }
    }
}

// The sample and extra records of a table, without the fields the table was built without.
std::vector<Row> rowsFor(const TableSchema& schema, std::vector<Row> rows,
                         const std::map<std::string, std::vector<Row>>& extra,
                         const std::set<std::string>& omitFields) {
    for (const auto& [code, more] : extra) {
        if (upperAscii(code) == schema.code) {
            rows.insert(rows.end(), more.begin(), more.end());
        }
    }
    for (Row& row : rows) {
        std::erase_if(row, [&](const auto& value) {
            const std::string name = upperAscii(value.first);
            const bool inTable = std::any_of(schema.fields.begin(), schema.fields.end(),
                                             [&](const auto& f) { return f.name == name; });
            const bool variant = name == "ORGEVARI" || name == "VSTRVARI";
            return listed(omitFields, name) || (variant && !inTable);
        });
    }
    return rows;
}

void dropFields(TableSchema& schema, const std::set<std::string>& omitFields) {
    std::erase_if(schema.fields, [&](const auto& f) { return listed(omitFields, f.name); });
}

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

std::map<std::string, BuiltTable> buildClientPackage(const std::filesystem::path& folder,
                                                     const PackageOptions& options) {
    checkCodes(options.omitTables, clientTableCodes(), "omitTables");
    std::filesystem::create_directories(folder);
    const SchemaVariant variant{options.withVstrVari, options.withOrgeVari};
    std::map<std::string, BuiltTable> tables;
    for (const std::string& code : clientTableCodes()) {
        if (listed(options.omitTables, code)) {
            continue;
        }
        TableSchema schema = clientSchema(code, variant);
        dropFields(schema, options.omitFields);
        std::vector<Row> sample =
            options.withRecords ? clientRows(code, options.facts) : std::vector<Row>{};
        const std::vector<Row> rows =
            rowsFor(schema, std::move(sample), options.extraRecords, options.omitFields);
        BuiltTable table{folder / schema.fileName, {}};
        writeTable(table.table, schema, rows, options.kind);
        if (options.buildIndexes) {
            table.index = writeIndex(table.table, schema, options.kind);
        }
        tables[code] = table;
    }
    return tables;
}

}  // namespace kvo::books
