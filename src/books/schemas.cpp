/*
 * Defines the layout of every table in the service's books: fields with type, width and decimals,
 * the DBF file name, and one index file with its tags and key expressions. serviceSchema() picks
 * the layout by upper-cased code from per-table field builders, which use the c/n/d/m helpers and
 * shared widths; ORGE and VSTR gain their variant field only when SchemaVariant asks for it.
 * serviceTableCodes() lists exactly the fifteen codes serviceSchema() accepts, and clientSchema()
 * starts from these layouts.
 */
#include "books/schemas.h"

#include <stdexcept>

#include "books/ascii.h"

namespace kvo::books {

namespace {

using xbase::FieldSpec;
using Fields = std::vector<FieldSpec>;

FieldSpec c(const char* name, int width) {
    return {name, 'C', width, 0};
}
// In dBase numeric fields the width counts the sign and the point too: n(x, 14, 2) holds at most
// "99999999999.99".
FieldSpec n(const char* name, int width, int decimals = 0) {
    return {name, 'N', width, decimals};
}
// Dates are always eight characters wide, stored as yyyymmdd in DBF files.
FieldSpec d(const char* name) {
    return {name, 'D', 8, 0};
}
// A memo field's ten characters hold a block number into the table's memo file, not the text
// itself.
FieldSpec m(const char* name) {
    return {name, 'M', 10, 0};
}

// Widths shared by several tables, so that like-named copies between tables never cut text.
constexpr int kName = 35;     // names, name lines, streets
constexpr int kPost = 8;      // post codes
constexpr int kPlace = 25;    // places
constexpr int kTaxNo = 8;     // tax numbers
constexpr int kAccount = 23;  // bank accounts
constexpr int kTime = 8;      // "hh:nn:ss"
// Money fields: 14 positions including the point and two decimals, so "1464.00" uses 7 of them.
constexpr int kAmount = 14;   // money, 2 decimals

// PERSDOKSFA and PERSDOKSFD are ten characters, the longest name a DBF field header holds.
Fields persFields() {
    return {c("PERSCTRL", 4),        c("PERSPRII", 20),       c("PERSIMEE", 15),
            c("PERSFIRM", kName),    c("PERSFIR1", kName),    c("PERSFIR2", kName),
            c("PERSFOZN", 1),        c("PERSISSP", 1),        c("PERSULCA", kName),
            c("PERSPOST", kPost),    c("PERSKRAJ", kPlace),   c("PERSDAVS", kTaxNo),
            c("PERSZIRO", kAccount), c("PERSRAC1", kAccount), c("PERSINDI", 1),
            c("PERSDOKSFA", 1),      d("PERSDOKSFD")};
}

// As the reference partner table.
Fields popaFields() {
    // POPAOPOM is the only memo field among these tables.
    return {c("POPACTRL", 4),     c("POPAKRNZ", 13),     c("POPANAZI", kName),
            c("POPANAZ1", kName), c("POPANAZ2", kName),  c("POPAULCA", kName),
            c("POPAPOST", kPost), c("POPAKRAJ", kPlace), c("POPADAVS", kTaxNo),
            c("POPADAVP", 2),     c("POPAMAT1", 10),     c("POPAZIR1", kAccount),
            c("POPASKIS", 6),     c("POPAKLAS", 6),      m("POPAOPOM")};
}

// clientSchema() drops RACNKNJI, RACNMKVO, RACNAZUR, RACNSYXD and RACNSYXT from this layout, as
// importOnly() matches their endings.
Fields racnFields() {
    return {// the reference invoice header first
            c("RACNCTRL", 6), d("RACNDATU"), c("RACNPOPA", 4), n("RACNZNES", kAmount, 2),
            c("RACNVDOK", 2), n("RACNKNJI", 5), c("RACNMKVO", 1),
            // buyer
            c("RACNPOPN", 4), c("RACNNAZI", kName), c("RACNNAZ2", kName), c("RACNULCA", kName),
            c("RACNPOST", kPost), c("RACNKRAJ", kPlace), c("RACNDAVS", kTaxNo), c("RACNDAVP", 2),
            c("RACNKDDV", 1),
            // dates, payment, label, cost centre
            d("RACNDATK"), d("RACNDATP"), d("RACNDATZ"), n("RACNZNEP", kAmount, 2),
            n("RACNZNEZ", kAmount, 2), c("RACNDOKU", 20), c("RACNSTRM", 4),
            // VAT tariffs and transaction types
            c("RACNTDD1", 4), c("RACNTDD2", 4), c("RACNTDD3", 4), c("RACNTDD4", 4),
            c("RACNTDD5", 4), c("RACNTDD6", 4), c("RACNVRPR", 2), c("RACNVRPQ", 2),
            c("RACNVRPS", 2), c("RACNVRPA", 2),
            // fiscal confirmation
            c("RACNGZOI", 32), c("RACNGEOR", 36), c("RACNGLOK", 20), c("RACNGPMS", 20),
            n("RACNGSIF", 10), n("RACNGCOP", 3), c("RACNGOTV", 1), c("RACNGOTR", 13), d("RACNGDAT"),
            c("RACNGTIM", kTime), c("RACNGNAK", 1), d("RACNGNDT"), c("RACNGNTI", kTime),
            // numbering of the invoicing program (label parts)
            c("RACNNGTP", 3), c("RACNNGTO", 4), c("RACNNGTR", 8), c("RACNNGTX", 20),
            // import
            c("RACNAZUR", 1), d("RACNSYXD"), c("RACNSYXT", kTime)};
}

Fields racpFields() {
    // RACPCENA keeps four decimals for unit prices such as "35.4000", and RACPKOLI three for
    // quantities.
    return {c("RACPCTRL", 6),     n("RACPINDX", 5), c("RACPMATE", 6), n("RACPKOLI", 12, 3),
            n("RACPCENA", 14, 4), c("RACPDAVK", 4), c("RACPDAVO", 4), c("RACPPOPA", 4),
            c("RACPVRPR", 2),     c("RACPVDOK", 2), d("RACPSYXD"),    c("RACPSYXT", kTime)};
}

Fields stroFields() {
    // The fixed fields come first; the nine tariff and nine transaction-type columns are generated
    // below, then the import fields.
    Fields f{c("STROCTRL", 6),
             c("STROVDOK", 2),
             d("STRODATU"),
             d("STRODATD"),
             d("STRODATE"),
             d("STRODATF"),
             d("STRODATK"),
             d("STRODATP"),
             c("STROPOPA", 4),
             c("STRONAZI", kName),
             n("STROZNES", kAmount, 2),
             n("STROZNEP", kAmount, 2),
             n("STROZNEZ", kAmount, 2),
             c("STROSTRM", 4),
             c("STROOBLI", 1)};
    // A char counter runs '1' to '9', giving STROTDD1 to STROTDD9, each four wide like a tariff
    // code "9981".
    for (char i = '1'; i <= '9'; ++i) {
        f.push_back({std::string("STROTDD") + i, 'C', 4, 0});
    }
    // STROVRS1 to STROVRS9, two wide like the transaction types "10" and "11".
    for (char i = '1'; i <= '9'; ++i) {
        f.push_back({std::string("STROVRS") + i, 'C', 2, 0});
    }
    // All five of these end in import-only suffixes and are absent from the client's layout.
    f.insert(f.end(), {n("STROKNJI", 5), c("STROAZUR", 1), c("STROMKVO", 1), d("STROSYXD"),
                       c("STROSYXT", kTime)});
    return f;
}

Fields ptxtFields() {
    // PTXTTEX1 takes exactly 70 characters in the client's account rows: 66 blanks and a
    // four-character prefix.
    return {c("PTXTOZNA", 4), c("PTXTOZN1", 3),  c("PTXTCTRL", 10),
            n("PTXTINDX", 5), c("PTXTTEXT", 70), c("PTXTTEX1", 70)};
}

Fields ptnlFields() {
    // PTNLKNJI, PTNLMKVO and the SYXD/SYXT pair are dropped in the client's layout.
    return {c("PTNLCTRL", 6),    d("PTNLDTRZ"),     c("PTNLPERS", 4),
            c("PTNLPOPA", 4),    c("PTNLRELA", 50), n("PTNLZNES", kAmount, 2),
            n("PTNLKNJI", 5),    c("PTNLMKVO", 1),  d("PTNLSYXD"),
            c("PTNLSYXT", kTime)};
}

Fields knzrFields() {
    // Here the import stamp is KNZRSYSD/KNZRSYST, which importOnly() names whole; KNZRDOKU is
    // seven wide, a kind letter and a six-digit number such as "R240001".
    return {// the reference statement table first
            c("KNZROZNA", 1), c("KNZRDVAL", 3), d("KNZRDATI"), n("KNZRZAPO", 5), n("KNZRZAPZ", 5),
            n("KNZRVBRE", kAmount, 2), n("KNZRVDOB", kAmount, 2),
            // line details
            c("KNZRSTEV", 24), d("KNZRDATZ"), d("KNZRDATS"), c("KNZRPOPA", 4), c("KNZROPIS", kName),
            c("KNZRDOKU", 7), c("KNZRVRPR", 2), n("KNZRSTAN", kAmount, 2),
            // import
            c("KNZRAZUR", 1), n("KNZRKNJI", 5), d("KNZRSYSD"), c("KNZRSYST", kTime)};
}

Fields pracFields() {
    // Unlike RACN, PRAC has no date or time stamp of the import, only KNJI, AZUR and MKVO.
    return {c("PRACOZNA", 1),     c("PRACCTRL", 6),      d("PRACDATU"),
            c("PRACPOPA", 4),     c("PRACDAVS", kTaxNo), c("PRACDAVP", 2),
            c("PRACNAZI", kName), c("PRACNAZ2", kName),  c("PRACULCA", kName),
            c("PRACPOST", kPost), c("PRACKRAJ", kPlace), n("PRACZNES", kAmount, 2),
            n("PRACKNJI", 5),     c("PRACAZUR", 1),      c("PRACMKVO", 1)};
}

Fields prapFields() {
    // Widths match RACP's for material, quantity, price and tariffs.
    return {c("PRAPOZNA", 1),     c("PRAPCTRL", 6),     n("PRAPINDX", 5), c("PRAPMATE", 6),
            n("PRAPKOLI", 12, 3), n("PRAPCENA", 14, 4), c("PRAPDAVK", 4), c("PRAPDAVO", 4),
            c("PRAPPOPA", 4),     c("PRAPVRPR", 2),     d("PRAPSYXD"),    c("PRAPSYXT", kTime)};
}

Fields trcaFields() {
    // TRCADOKU holds PRACOZNA+PRACCTRL, one plus six characters, e.g. "S240001".
    return {c("TRCACTRL", 6), c("TRCADOKU", 7),     n("TRCAINDX", 5),         d("TRCADATU"),
            c("TRCAMATE", 6), n("TRCAKOLI", 12, 3), n("TRCAZNES", kAmount, 2)};
}

Fields mateFields() {
    // MATEKLAS holds six characters such as "DDV22S"; MATECENA is a tariff's rate or a material's
    // price.
    return {c("MATECTRL", 4), c("MATEKRNZ", 13), c("MATENAZI", kName), c("MATESRCH", 20),
            c("MATENAMN", 2), c("MATEKLAS", 6),  n("MATECENA", 12, 2), c("MATETARI", 4),
            c("MATETARS", 4), c("MATEINDI", 1),  c("MATEODDV", 1),     c("MATEEURO", 1)};
}

// Without `vari` the table has no ORGEVARI column at all; with it, the field comes last.
Fields orgeFields(bool vari) {
    Fields f{c("ORGECTRL", 4), c("ORGENAZI", kName)};
    if (vari) {
        f.push_back(c("ORGEVARI", 4));
    }
    return f;
}

Fields vstrFields(bool vari) {
    // VSTRVARI, when present, sits second, right after VSTRFIRM.
    Fields f{c("VSTRFIRM", 1)};
    if (vari) {
        f.push_back(c("VSTRVARI", 4));
    }
    f.insert(f.end(), {c("VSTROZNA", 1), c("VSTRCTRL", 2), c("VSTROPIS", 25), c("VSTRFPRO", 8),
                       c("VSTRMPRO", 8), c("VSTRFPPR", 8), c("VSTRMPPR", 8), c("VSTRMATE", 1)});
    return f;
}

// As the reference conversion table.
Fields konvFields() {
    // clientSchema() throws for KVOKONV, so this layout exists only in the service's books.
    return {c("KVOCTRL", 4),  c("KVOSOUR", 10), c("KVODEST", 10),   d("KVODATU"),
            c("KVOPOM1", 20), d("KVOSYSD"),     c("KVOSYST", kTime)};
}

// Every schema starts with the last member true; only KVOKONV, below, sets oemText false
// afterward.
TableSchema table(const char* code, const char* file, Fields fields, IndexSpec index) {
    return TableSchema{code, file, std::move(fields), std::move(index), true};
}

// The key names VSTRVARI only when the field exists, so it never refers to a missing column.
std::string vstrKey(bool vari) {
    return vari ? "VSTRFIRM+VSTRVARI+VSTROZNA+VSTRCTRL" : "VSTRFIRM+VSTROZNA+VSTRCTRL";
}

}  // namespace

// Fifteen codes, each with a branch in serviceSchema(); KVOKONV is the one clientSchema() rejects.
const std::vector<std::string>& serviceTableCodes() {
    static const std::vector<std::string> codes{"PERS", "POPA", "RACN", "RACP", "STRO",
                                                "PTXT", "PTNL", "KNZR", "PRAC", "PRAP",
                                                "TRCA", "MATE", "ORGE", "VSTR", "KVOKONV"};
    return codes;
}

TableSchema serviceSchema(std::string_view code, const SchemaVariant& variant) {
    // Upper-cased so "pers" and "PERS" give the same schema; the returned code is always upper
    // case.
    const std::string c = upperAscii(code);
    if (c == "PERS") {
        return table("PERS", "PERS.DBF", persFields(),
                     {"persindx", {{"PERSCTRL", "PERSCTRL"}, {"PERSDAVS", "PERSDAVS"}}});
    }
    if (c == "POPA") {
        return table("POPA", "POPA.DBF", popaFields(),
                     {"popaindx",
                      {{"POPACTRL", "POPACTRL"},
                       {"POPANAZI", "SORTNAME(POPANAZI)"},
                       {"POPADAVS", "POPADAVS"},
                       {"POPAKRNZ", "SORTNAME(POPAKRNZ)"}}});
    }
    if (c == "RACN") {
        return table("RACN", "RACN.DBF", racnFields(),
                     {"racnindx",
                      {{"RACNCTRL", "RACNCTRL"},
                       {"RACNDATU", "DTOS(RACNDATU)+RACNCTRL"},
                       {"RACNPOPA", "RACNPOPA+RACNCTRL"}}});
    }
    if (c == "RACP") {
        return table(
            "RACP", "RACP.DBF", racpFields(),
            {"racpindx", {{"RACPCTRL", "RACPCTRL+STR(RACPINDX,5)"}, {"RACPMATE", "RACPMATE"}}});
    }
    if (c == "STRO") {
        return table("STRO", "STRO.DBF", stroFields(),
                     {"stroindx",
                      {{"STROCTRL", "STROCTRL"},
                       {"STRODATU", "DTOS(STRODATU)+STROCTRL"},
                       {"STROPOPA", "STROPOPA+STROCTRL"}}});
    }
    if (c == "PTXT") {
        return table("PTXT", "PTXT.DBF", ptxtFields(),
                     {"ptxtindx", {{"PTXTCTRL", "PTXTOZNA+PTXTOZN1+PTXTCTRL"}}});
    }
    if (c == "PTNL") {
        return table("PTNL", "PTNL.DBF", ptnlFields(),
                     {"ptnlindx", {{"PTNLCTRL", "PTNLCTRL"}, {"PTNLPERS", "PTNLPERS+PTNLCTRL"}}});
    }
    // KNZRINDX is a tag name with no field of that name; it orders lines by KNZROZNA, KNZRDVAL,
    // statement number and line number.
    if (c == "KNZR") {
        return table("KNZR", "KNZR.DBF", knzrFields(),
                     {"knzrindx",
                      {{"KNZRINDX", "KNZROZNA+KNZRDVAL+STR(KNZRZAPO,5)+STR(KNZRZAPZ,5)"},
                       {"KNZRDATI", "KNZROZNA+DTOS(KNZRDATI)"}}});
    }
    if (c == "PRAC") {
        return table(
            "PRAC", "PRAC.DBF", pracFields(),
            {"pracindx",
             {{"PRACCTRL", "PRACOZNA+PRACCTRL"}, {"PRACPOPA", "PRACPOPA+PRACOZNA+PRACCTRL"}}});
    }
    if (c == "PRAP") {
        return table("PRAP", "PRAP.DBF", prapFields(),
                     {"prapindx", {{"PRAPCTRL", "PRAPOZNA+PRAPCTRL+STR(PRAPINDX,5)"}}});
    }
    if (c == "TRCA") {
        return table(
            "TRCA", "TRCA.DBF", trcaFields(),
            {"trcaindx", {{"TRCACTRL", "TRCACTRL"}, {"TRCAODOK", "TRCADOKU+STR(TRCAINDX,5)"}}});
    }
    if (c == "MATE") {
        return table("MATE", "MATE.DBF", mateFields(),
                     {"mateindx", {{"MATECTRL", "MATECTRL"}, {"MATEKRNZ", "SORTNAME(MATEKRNZ)"}}});
    }
    if (c == "ORGE") {
        return table("ORGE", "ORGE.DBF", orgeFields(variant.orgeVari),
                     {"orgeindx", {{"ORGECTRL", "ORGECTRL"}}});
    }
    if (c == "VSTR") {
        return table("VSTR", "VSTR.DBF", vstrFields(variant.vstrVari),
                     {"vstrindx", {{"VSTRCTRL", vstrKey(variant.vstrVari)}}});
    }
    if (c == "KVOKONV") {
        // The index file is named after the table, which writeIndex() treats as the table's
        // structural index; its tags use KVOCTRL with and without KVOSOUR, and KVODEST alone.
        TableSchema t = table(
            "KVOKONV", "KVOKONV.DBF", konvFields(),
            {"KVOKONV",
             {{"KVOCTRL", "KVOCTRL+KVOSOUR"}, {"KVOCTRL2", "KVOCTRL"}, {"KVODEST", "KVODEST"}}});
        // The only schema built with oemText off.
        t.oemText = false;
        return t;
    }
    // Any other code throws, naming the upper-cased code.
    throw std::invalid_argument("books: no table " + c);
}

}  // namespace kvo::books
