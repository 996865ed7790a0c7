
#include "books/ascii.h"
#include "books/client_documents.h"
#include "books/records.h"

namespace kvo::books {

namespace {

// The client's company record carries the same tax number as the company in the service's
// books, and a numbering scheme that the run carries over.
std::vector<Row> pers(const CompanyFacts& f) {
    return {
        {{"PERSCTRL", "9999"},
         {"PERSFIRM", "Mizarstvo Kovač d.o.o."},
         {"PERSFOZN", f.firmKind},
         {"PERSULCA", "Tržaška cesta 12"},
         {"PERSPOST", "1000"},
         {"PERSKRAJ", "Ljubljana"},
         {"PERSDAVS", f.taxNumber},
         {"PERSRAC1", "02010-0012345678"},
         {"PERSINDI", "1"},
         {"PERSDOKSFA", "2"},
         {"PERSDOKSFD", "01.01.2024"}},
        // the service has an employee with this tax number
        {{"PERSCTRL", "0001"},
         {"PERSPRII", "Novak"},
         {"PERSIMEE", "Janez"},
         {"PERSDAVS", "11111111"}},
        // unknown to the service
        {{"PERSCTRL", "0002"},
         {"PERSPRII", "Kranjc"},
         {"PERSIMEE", "Ana"},
         {"PERSDAVS", "33333333"}},
    };
}

// 0001 matches a service partner by tax number, 0002 has no tax number (matched by short
// name or added), 0003 is new, 0004 is foreign with a VAT prefix.
std::vector<Row> popa() {
    return {
        {{"POPACTRL", "0001"},
         {"POPAKRNZ", "LIPA"},
         {"POPANAZI", "Trgovina Lipa d.o.o."},
         {"POPAULCA", "Dunajska 101"},
         {"POPAPOST", "1000"},
         {"POPAKRAJ", "Ljubljana"},
         {"POPADAVS", "45678912"},
         {"POPADAVP", "SI"},
         {"POPAMAT1", "1234567000"}},
        {{"POPACTRL", "0002"},
         {"POPAKRNZ", "ŽNIDARŠIČ"},
         {"POPANAZI", "Mesarija Žnidaršič"},
         {"POPAULCA", "Glavni trg 3"},
         {"POPAPOST", "8000"},
         {"POPAKRAJ", "Novo mesto"}},
        {{"POPACTRL", "0003"},
         {"POPAKRNZ", "BOR"},
         {"POPANAZI", "Čistilni servis Bor d.o.o."},
         {"POPAULCA", "Ob žici 4"},
         {"POPAPOST", "2000"},
         {"POPAKRAJ", "Maribor"},
         {"POPADAVS", "78912345"},
         {"POPADAVP", "SI"}},
        {{"POPACTRL", "0004"},
         {"POPAKRNZ", "ALPENHANDEL"},
         {"POPANAZI", "Alpenhandel GmbH"},
         {"POPAULCA", "Hauptstraße 1"},
         {"POPAPOST", "A-9020"},
         {"POPAKRAJ", "Klagenfurt"},
         {"POPADAVS", "U1234567"},
         {"POPADAVP", "AT"}},
    };
}

// The company has 0001 under the same name and 0002 under another; 0003 is new.
std::vector<Row> orge(const CompanyFacts& f) {
    return {
        {{"ORGECTRL", "9999"}, {"ORGENAZI", "Podjetje"}, {"ORGEVARI", f.orgVariant}},
        {{"ORGECTRL", "0001"}, {"ORGENAZI", "Uprava"}},
        {{"ORGECTRL", "0002"}, {"ORGENAZI", "Delavnica"}},
        {{"ORGECTRL", "0003"}, {"ORGENAZI", "Prodajalna Kranj"}},
    };
}

Row type(const CompanyFacts& f, const char* kind, const char* code, const char* text,
         const char* mark) {
    return {{"VSTRFIRM", f.firmKind}, {"VSTRVARI", f.orgVariant}, {"VSTROZNA", kind},
            {"VSTRCTRL", code},       {"VSTROPIS", text},         {"VSTRFPRO", mark}};
}

// Types "01", "02", "10" the service knows, "12" it does not; document type "IN" is marked as
// not going to the books ("X" at position 3 for issued, "*" at 6 for received invoices).
std::vector<Row> vstr(const CompanyFacts& f) {
    return {
        type(f, "P", "01", "Prodaja blaga", "760000"),
        type(f, "P", "02", "Storitve", "762000"),
        type(f, "P", "10", "Nabava materiala", "400000"),
        type(f, "P", "11", "Storitve dobaviteljev", "410000"),
        type(f, "P", "12", "Najemnine", "412000"),
        type(f, "D", "IR", "Izdani račun", ""),
        type(f, "D", "PR", "Prejeti račun", ""),
        type(f, "D", "IN", "Interni dokument", "  X  *"),
    };
}

Row tariff(const char* code, const char* name, const char* rate, const char* klas) {
    return {{"MATECTRL", code},
            {"MATEKRNZ", std::string("DDV") + code},
            {"MATENAZI", name},
            {"MATECENA", rate},
            {"MATEKLAS", klas}};
}

Row material(const char* code, const char* shortName, const char* name, const char* kind,
             const char* price) {
    return {{"MATECTRL", code}, {"MATEKRNZ", shortName}, {"MATENAZI", name},
            {"MATENAMN", kind}, {"MATECENA", price},     {"MATETARI", "9981"}};
}

// Tariffs 22 % and 9,5 % and one of rate 0 (matched by the 6th character of MATEKLAS); a
// material of each kind: trade goods ("1"), a service ("0"), a product ("6").
std::vector<Row> mate() {
    return {
        tariff("9981", "DDV 22 %", "22.00", "DDV22S"),
        tariff("9982", "DDV 9,5 %", "9.50", "DDV95Z"),
        tariff("9984", "Oproščeno", "0.00", "DDV00O"),
        material("0001", "DESKA HRAST", "Hrastova deska 2 cm", "1", "35.40"),
        material("0100", "STORITEV", "Mizarske storitve", "0", "49.20"),
        material("0200", "OMARA", "Omara po meri", "6", "890.00"),
    };
}

}  // namespace

std::vector<Row> clientRows(std::string_view code, const CompanyFacts& facts) {
    const std::string c = upperAscii(code);
    if (c == "PERS") {
        return pers(facts);
    }
    if (c == "POPA") {
        return popa();
    }
    if (c == "ORGE") {
        return orge(facts);
    }
    if (c == "VSTR") {
        return vstr(facts);
    }
    if (c == "MATE") {
        return mate();
    }
    return clientDocumentRows(c);
}

}  // namespace kvo::books
