/*
 * Builds the rows of the test books' suite tables. serviceRows picks a builder by the upper-cased
 * table code, and each builder returns a list of Row values: field name and text value pairs that
 * writeTable appends to the table in order, one record per row. The PERS, VSTR and ORGE builders
 * take CompanyFacts (firm kind, tax number, organisation variant), so their rows agree with the
 * company being built. POPA, MATE and PTXT are fixed. Every value is plain text; the field's type
 * in the table decides how setField stores it.
 */
#include "books/ascii.h"
#include "books/records.h"

namespace kvo::books {

namespace {

// The company record "9999" carries the company's name, address, tax number, main account and
// numbering scheme; employees are the records below "9999".
std::vector<Row> pers(const CompanyFacts& f) {
    // The first row is the company record. It takes PERSFOZN and PERSDAVS from the facts. The
    // employee rows name none of the company fields, so those fields are not set for them.
    return {
        {{"PERSCTRL", "9999"},
         {"PERSFIRM", "Mizarstvo Kovač d.o.o."},
         {"PERSFIR1", ""},
         {"PERSFOZN", f.firmKind},
         {"PERSULCA", "Tržaška cesta 12"},
         {"PERSPOST", "1000"},
         {"PERSKRAJ", "Ljubljana"},
         {"PERSDAVS", f.taxNumber},
         {"PERSZIRO", "02010-0012345678"},
         {"PERSRAC1", "02010-0012345678"},
         {"PERSINDI", "1"},
         {"PERSDOKSFA", "1"}},
        {{"PERSCTRL", "0001"},
         {"PERSPRII", "Novak"},
         {"PERSIMEE", "Janez"},
         {"PERSDAVS", "11111111"},
         {"PERSULCA", "Celovška 5"},
         {"PERSPOST", "1000"},
         {"PERSKRAJ", "Ljubljana"}},
        {{"PERSCTRL", "0002"},
         {"PERSPRII", "Žagar"},
         {"PERSIMEE", "Mojca"},
         {"PERSDAVS", "22222222"},
         {"PERSULCA", "Šmartinska 30"},
         {"PERSPOST", "1000"},
         {"PERSKRAJ", "Ljubljana"}},
    };
}

// Sets the eight basic partner fields. Extra fields are appended to the returned row afterwards,
// as popa does for one partner.
Row partner(const char* code, const char* shortName, const char* name, const char* street,
            const char* post, const char* place, const char* taxNo, const char* prefix) {
    return {{"POPACTRL", code}, {"POPAKRNZ", shortName}, {"POPANAZI", name},  {"POPAULCA", street},
            {"POPAPOST", post}, {"POPAKRAJ", place},     {"POPADAVS", taxNo}, {"POPADAVP", prefix}};
}

// A partner without code (removed when the suite's tables are opened), the hidden code "0000",
// and partners a client's partners can match by tax number or short name.
std::vector<Row> popa() {
    // The order of these rows matters below: rows[2] is partner "0101". Inserting a row before it
    // would move the extra fields onto another partner. The partner without a code has a code of
    // four spaces.
    std::vector<Row> rows{
        partner("    ", "BREZ ŠIFRE", "Stranka brez šifre", "", "", "", "", ""),
        partner("0000", "GOTOVINA", "Gotovinski kupec", "", "", "", "", ""),
        partner("0101", "LIPA", "Trgovina Lipa d.o.o.", "Dunajska 101", "1000", "Ljubljana",
                "45678912", "SI"),
        partner("0102", "ČUK", "Gradbeništvo Čuk s.p.", "Kidričeva 7", "4000", "Kranj", "56781234",
                ""),
        partner("0103", "PEKARNA ŠKOFJA", "Škofjeloška pekarna d.o.o.", "Kapucinski trg 2", "4220",
                "Škofja Loka", "67812345", "SI"),
        partner("0104", "ALPENHANDEL", "Alpenhandel GmbH", "Hauptstraße 1", "A-9020", "Klagenfurt",
                "U1234567", "AT"),
    };
    rows[2].emplace_back("POPAMAT1", "1234567000");
    rows[2].emplace_back("POPAZIR1", "04001-0011122233");
    rows[2].emplace_back("POPASKIS", "S.11");
    rows[2].emplace_back("POPAKLAS", "47.190");
    // The note holds two lines separated by CR LF, so the field is written with an embedded line
    // break.
    rows[2].emplace_back("POPAOPOM", "Plačuje v 30 dneh.\r\nKontakt: ga. Breznik.");
    return rows;
}

// The account text is padded to 32 characters and cut into four 8-character fields. For example,
// "760000  120000  " fills VSTRFPRO with "760000  " and VSTRMPRO with "120000  ", and leaves
// VSTRFPPR and VSTRMPPR as eight spaces each. An empty text gives four blank fields.
Row type(const CompanyFacts& f, const char* kind, const char* code, const char* text,
         const char* accounts, const char* issued) {
    std::string a(accounts);
    a.resize(32, ' ');
    return {{"VSTRFIRM", f.firmKind},
            {"VSTRVARI", f.orgVariant},
            {"VSTROZNA", kind},
            {"VSTRCTRL", code},
            {"VSTROPIS", text},
            {"VSTRFPRO", a.substr(0, 8)},
            {"VSTRMPRO", a.substr(8, 8)},
            {"VSTRFPPR", a.substr(16, 8)},
            {"VSTRMPPR", a.substr(24, 8)},
            {"VSTRMATE", issued}};
}

// Transaction types ("P") and document types ("D") of the company's firm kind, and one type of
// another firm kind that scoped reads must not see.
std::vector<Row> vstr(const CompanyFacts& f) {
    // The other kind is "P" for a company of kind "O" and "O" for every other kind, so the last
    // row's firm kind always differs from the company's.
    CompanyFacts other = f;
    other.firmKind = f.firmKind == "O" ? "P" : "O";
    return {
        type(f, "P", "01", "Prodaja blaga", "760000  120000  ", "R"),
        type(f, "P", "02", "Prodaja storitev", "762000  120000  ", "R"),
        type(f, "P", "03", "Prodaja v EU", "763000  121000  ", "R"),
        type(f, "P", "10", "Nabava materiala", "400000  220000  ", ""),
        type(f, "P", "11", "Storitve dobaviteljev", "410000  220000  ", ""),
        type(f, "D", "IR", "Izdani račun", "", ""),
        type(f, "D", "PR", "Prejeti račun", "", ""),
        type(other, "P", "01", "Prodaja (druga oblika)", "760000  120000  ", "R"),
    };
}

// Only the company record "9999" sets ORGEVARI; the two units leave it unset.
std::vector<Row> orge(const CompanyFacts& f) {
    return {
        {{"ORGECTRL", "9999"}, {"ORGENAZI", "Podjetje"}, {"ORGEVARI", f.orgVariant}},
        {{"ORGECTRL", "0001"}, {"ORGENAZI", "Uprava"}},
        {{"ORGECTRL", "0002"}, {"ORGENAZI", "Proizvodnja"}},
    };
}

// MATEKRNZ is "DDV" followed by the code, so "9981" gives "DDV9981". If MATECENA is numeric, its
// rate text is parsed with from_chars, which is why the rates use a decimal point ("9.50").
Row tariff(const char* code, const char* name, const char* rate, const char* klas) {
    return {{"MATECTRL", code}, {"MATEKRNZ", std::string("DDV") + code},
            {"MATENAZI", name}, {"MATECENA", rate},
            {"MATEKLAS", klas}, {"MATEODDV", "D"}};
}

// MATESRCH repeats the short name. MATETARI and MATETARS both name the same tariff material; all
// three materials below use "9981", the 22 % tariff.
Row material(const char* code, const char* shortName, const char* name, const char* kind,
             const char* price, const char* tariffCode) {
    return {{"MATECTRL", code},       {"MATEKRNZ", shortName},  {"MATENAZI", name},
            {"MATESRCH", shortName},  {"MATENAMN", kind},       {"MATECENA", price},
            {"MATETARI", tariffCode}, {"MATETARS", tariffCode}, {"MATEINDI", "0"},
            {"MATEODDV", "D"}};
}

// VAT tariffs are materials "9981".."9989" with the rate in MATECENA; tariffs of rate 0 are
// told apart by the 6th character of MATEKLAS.
std::vector<Row> mate() {
    // The zero-rate tariffs "9984" to "9988" differ only in the 6th character of MATEKLAS: O, E,
    // I, N and R.
    return {
        tariff("9981", "DDV 22 %", "22.00", "DDV22S"),
        tariff("9982", "DDV 9,5 %", "9.50", "DDV95Z"),
        tariff("9983", "DDV 5 %", "5.00", "DDV05P"),
        tariff("9984", "Oproščeno DDV", "0.00", "DDV00O"),
        tariff("9985", "Dobave v EU", "0.00", "DDV00E"),
        tariff("9986", "Izvoz", "0.00", "DDV00I"),
        tariff("9987", "Neobdavčeno", "0.00", "DDV00N"),
        tariff("9988", "Obrnjena davčna obveznost", "0.00", "DDV00R"),
        tariff("9989", "Nepremičnine 22 %", "22.00", "DDV22N"),
        material("0001", "DESKA HRAST", "Hrastova deska 2 cm", "1", "35.40", "9981"),
        material("0002", "MONTAŽA", "Montaža pohištva", "0", "28.00", "9981"),
        material("0003", "MIZA JEDILNA", "Jedilna miza, hrast", "6", "890.00", "9981"),
    };
}

// A further bank account of the company (the main one is PERSRAC1).
std::vector<Row> ptxt() {
    // One row only. Its account number goes in PTXTTEXT and the bank's name in PTXTTEX1.
    return {{{"PTXTOZNA", "PERS"},
             {"PTXTOZN1", "999"},
             {"PTXTCTRL", "ZIR1"},
             {"PTXTINDX", "1"},
             {"PTXTTEXT", "04001-0045678901"},
             {"PTXTTEX1", "Nova KBM d.d."}}};
}

}  // namespace

// The code is upper-cased first, so "popa" and "POPA" give the same rows, and each call builds
// fresh rows. Codes without a builder here, such as RACN, KNZR or KVOKONV, get an empty list.
std::vector<Row> serviceRows(std::string_view code, const CompanyFacts& facts) {
    const std::string c = upperAscii(code);
    if (c == "PERS") {
        return pers(facts);
    }
    if (c == "POPA") {
        return popa();
    }
    if (c == "VSTR") {
        return vstr(facts);
    }
    if (c == "ORGE") {
        return orge(facts);
    }
    if (c == "MATE") {
        return mate();
    }
    if (c == "PTXT") {
        return ptxt();
    }
    return {};
}

}  // namespace kvo::books
