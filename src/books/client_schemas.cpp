/*
 * Builds the schemas of the client's package tables from the service layouts: each keeps the
 * service fields except those importOnly() matches, and its index is replaced by one tag in a file
 * of its own name. kSourceIndexes is the single list of client tables, so clientTableCodes()
 * follows its order and clientSchema() throws for any code it lacks, such as KVOKONV.
 */
#include <algorithm>
#include <stdexcept>

#include "books/schemas.h"

namespace kvo::books {

namespace {

// Fields that only the import writes into the suite's tables; the client's program has none.
bool importOnly(const std::string& field) {
    static const char* const kSuffixes[] = {"KNJI", "AZUR", "MKVO", "SYXD", "SYXT"};
    // Names of four characters or fewer get an empty tail and so never match; "RACNSYXD" gives the
    // tail "SYXD" and is import-only.
    const std::string tail = field.size() > 4 ? field.substr(4) : std::string();
    for (const char* suffix : kSuffixes) {
        if (tail == suffix) {
            return true;
        }
    }
    // KNZR stamps its import date and time as SYSD/SYST rather than SYXD/SYXT, so those two are
    // named whole.
    return field == "KNZRSYSD" || field == "KNZRSYST";
}

struct SourceIndex {
    const char* code;
    const char* file;  // index file name, as the import forms it
    const char* tag;
    const char* key;
};

// The one tag per table that the import builds after packing the client's tables.
constexpr SourceIndex kSourceIndexes[] = {
    {"PERS", "pers", "PERSCTRL", "PERSCTRL"},
    {"POPA", "popa", "POPACTRL", "POPACTRL"},
    {"RACN", "racn", "RACNCTRL", "RACNCTRL"},
    {"RACP", "racp", "RACPCTRL", "RACPCTRL+STR(RACPINDX,5)"},
    {"STRO", "stro", "STROCTRL", "STROCTRL"},
    {"PTXT", "PTXT", "PTXTCTRL", "PTXTOZNA+PTXTOZN1+PTXTCTRL"},
    {"PTNL", "ptnl", "PTNLCTRL", "PTNLCTRL"},
    {"KNZR", "knzr", "KNZRDATI", "dtos(KNZRDATI)+str(KNZRZAPO,5)+str(KNZRZAPZ,5)"},
    {"PRAC", "prac", "PRACCTRL", "PRACOZNA+PRACCTRL"},
    {"PRAP", "prap", "PRAPCTRL", "PRAPOZNA+PRAPCTRL+str(prapindx,5)"},
    {"TRCA", "trca", "TRCADOKU", "TRCADOKU"},
    {"ORGE", "orge", "ORGECTRL", "ORGECTRL"},
    {"VSTR", "vstr", "VSTRCTRL", "VSTRFIRM+VSTROZNA+VSTRCTRL"},
    {"MATE", "mate", "MATECTRL", "MATECTRL"},
};

}  // namespace

const std::vector<std::string>& clientTableCodes() {
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> list;
        for (const SourceIndex& s : kSourceIndexes) {
            list.emplace_back(s.code);
        }
        return list;
    }();
    return codes;
}

TableSchema clientSchema(std::string_view code, const SchemaVariant& variant) {
    TableSchema t = serviceSchema(code, variant);
    // t.code comes from serviceSchema() in upper case, so a lower-case argument still finds its
    // entry.
    const auto* source = std::find_if(std::begin(kSourceIndexes), std::end(kSourceIndexes),
                                      [&](const SourceIndex& s) { return t.code == s.code; });
    if (source == std::end(kSourceIndexes)) {
        throw std::invalid_argument("books: the client's package has no table " + t.code);
    }
    std::erase_if(t.fields, [](const xbase::FieldSpec& f) { return importOnly(f.name); });
    t.index = IndexSpec{source->file, {{source->tag, source->key}}};
    return t;
}

}  // namespace kvo::books
