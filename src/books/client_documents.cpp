#include "books/client_documents.h"

#include "books/client_statements.h"

namespace kvo::books {

namespace {

Row invoice(const char* number, const char* date, const char* partner, const char* total) {
    return {{"RACNCTRL", number},  {"RACNDATU", date},  {"RACNDATK", date},
            {"RACNPOPA", partner}, {"RACNZNES", total}, {"RACNVDOK", "IR"},
            {"RACNTDD1", "9981"},  {"RACNVRPR", "01"},  {"RACNVRPS", "02"}};
}

// 240001 to a known partner, 240002 to a new one with a second tariff, 240003 a cash invoice
// with fiscal data, paid on its date.
std::vector<Row> racn() {
    std::vector<Row> rows{
        invoice("240001", "08.01.2024", "0001", "1464.00"),
        invoice("240002", "15.01.2024", "0003", "219.00"),
        invoice("240003", "16.01.2024", "0002", "109.80"),
    };
    rows[0].insert(rows[0].end(), {{"RACNNAZI", "Trgovina Lipa d.o.o."},
                                   {"RACNDAVS", "45678912"},
                                   {"RACNDAVP", "SI"},
                                   {"RACNSTRM", "0001"},
                                   {"RACNVRPQ", "01"}});
    rows[1].insert(rows[1].end(), {{"RACNNAZI", "Čistilni servis Bor d.o.o."},
                                   {"RACNDAVS", "78912345"},
                                   {"RACNDAVP", "SI"},
                                   {"RACNTDD2", "9982"}});
    rows[2].insert(rows[2].end(), {{"RACNNAZI", "Mesarija Žnidaršič"},
                                   {"RACNDATP", "16.01.2024"},
                                   {"RACNZNEP", "109.80"},
                                   {"RACNGZOI", "a1b2c3d4e5f60718293a4b5c6d7e8f90"},
                                   {"RACNGEOR", "5f0c6a1e-7b9d-4c2a-9e3f-1a2b3c4d5e6f"},
                                   {"RACNGLOK", "PP1"},
                                   {"RACNGPMS", "BL1"},
                                   {"RACNGSIF", "17"},
                                   {"RACNGDAT", "16.01.2024"},
                                   {"RACNGTIM", "10:15:02"}});
    return rows;
}

Row line(const char* number, const char* index, const char* material, const char* qty,
         const char* price, const char* tariffCode) {
    return {{"RACPCTRL", number}, {"RACPINDX", index}, {"RACPMATE", material},
            {"RACPKOLI", qty},    {"RACPCENA", price}, {"RACPDAVK", tariffCode},
            {"RACPVRPR", "01"},   {"RACPVDOK", "IR"}};
}

std::vector<Row> racp() {
    return {
        line("240001", "1", "0001", "20.000", "35.4000", "9981"),
        line("240001", "2", "0100", "10.000", "49.2000", "9981"),
        line("240002", "1", "0100", "4.000", "50.0000", "9982"),
        line("240003", "1", "9981", "1.000", "90.0000", "9981"),
    };
}

Row cost(const char* number, const char* date, const char* partner, const char* name,
         const char* total) {
    return {{"STROCTRL", number}, {"STROVDOK", "PR"},  {"STRODATU", date},   {"STRODATD", date},
            {"STRODATE", date},   {"STRODATF", date},  {"STRODATK", date},   {"STROPOPA", partner},
            {"STRONAZI", name},   {"STROZNES", total}, {"STROTDD1", "9981"}, {"STROVRS1", "10"}};
}

// 240001 unpaid, 240002 paid after its date, 240003 paid on its date.
std::vector<Row> stro() {
    std::vector<Row> rows{
        cost("240001", "10.01.2024", "0003", "Čistilni servis Bor d.o.o.", "244.00"),
        cost("240002", "20.01.2024", "0001", "Trgovina Lipa d.o.o.", "1220.00"),
        cost("240003", "22.01.2024", "0002", "Mesarija Žnidaršič", "61.00"),
    };
    rows[1].insert(rows[1].end(),
                   {{"STRODATP", "25.01.2024"}, {"STROZNEP", "1220.00"}, {"STROVRS2", "11"}});
    rows[2].insert(rows[2].end(), {{"STRODATP", "22.01.2024"}, {"STROZNEP", "61.00"}});
    return rows;
}

Row costText(const char* serial, const char* part, const std::string& text) {
    return {{"PTXTOZNA", "STRA"},
            {"PTXTOZN1", "240"},
            {"PTXTCTRL", std::string(serial) + part},
            {"PTXTTEXT", text}};
}

std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// The client's bank accounts: the account number in characters 1 to 45 of PTXTTEXT, the bank
// from character 46; the prefix in characters 67 to 70 of PTXTTEX1.
Row account(const char* mark, const char* number, const char* bank) {
    return {{"PTXTOZNA", "PERS"},
            {"PTXTOZN1", "999"},
            {"PTXTCTRL", std::string("ZIR") + mark},
            {"PTXTTEXT", padded(number, 45) + bank},
            {"PTXTTEX1", padded("", 66) + "SI56"}};
}

// Texts of received invoices ("STRA" + number; each begins with the number of the invoice it
// speaks of: 240001 has a second text, 240003's names 240002) and the client's bank accounts
// ("PERS").
std::vector<Row> ptxt() {
    return {
        costText("001", "1", "240001 Čiščenje delavnice, januar"),
        costText("001", "2", "240001 Druga vrstica"),
        costText("002", "1", "240002 Nakup hrastovih desk"),
        costText("003", "1", "240002 Prevoz desk"),
        account("0", "02010-0012345678", "NLB d.d."),
        account("1", "04001-0045678901", "Nova KBM d.d."),
        account("2", "10100-0034567890", "Banka Intesa Sanpaolo d.d."),
    };
}

Row travelOrder(const char* number, const char* date, const char* employee, const char* partner,
                const char* route, const char* amount) {
    return {{"PTNLCTRL", number},  {"PTNLDTRZ", date},  {"PTNLPERS", employee},
            {"PTNLPOPA", partner}, {"PTNLRELA", route}, {"PTNLZNES", amount}};
}

// Employee 0001 travels twice (matched once by tax number, then by the conversion record),
// 0002 is new to the company.
std::vector<Row> ptnl() {
    return {
        travelOrder("240001", "12.01.2024", "0001", "0001", "Ljubljana - Maribor - Ljubljana",
                    "92.40"),
        travelOrder("240002", "19.01.2024", "0002", "0003", "Ljubljana - Koper - Ljubljana",
                    "78.10"),
        travelOrder("240003", "24.01.2024", "0001", "0003", "Ljubljana - Kranj - Ljubljana",
                    "31.20"),
    };
}

Row header(const char* kind, const char* number, const char* date, const char* partner,
           const char* taxNo, const char* name) {
    return {{"PRACOZNA", kind},  {"PRACCTRL", number},
            {"PRACDATU", date},  {"PRACPOPA", partner},
            {"PRACDAVS", taxNo}, {"PRACDAVP", *taxNo ? "SI" : ""},
            {"PRACNAZI", name},  {"PRACULCA", "Naslov stranke 1"}};
}

// A pro-forma invoice ("P"), a delivery note ("D") and a stock transfer ("S") with one number,
// the first two with the partner's tax number, the stock transfer without; a second stock
// transfer with excise records of its own.
std::vector<Row> prac() {
    return {
        header("P", "240001", "05.01.2024", "0001", "45678912", "Lipa"),
        header("D", "240001", "09.01.2024", "0003", "78912345", "Čistilni servis Bor d.o.o."),
        header("S", "240001", "11.01.2024", "0002", "", "Mesarija Žnidaršič"),
        header("S", "240002", "18.01.2024", "0001", "", "Trgovina Lipa d.o.o."),
    };
}

Row item(const char* kind, const char* number, const char* index, const char* material,
         const char* qty, const char* price) {
    return {{"PRAPOZNA", kind},     {"PRAPCTRL", number}, {"PRAPINDX", index},
            {"PRAPMATE", material}, {"PRAPKOLI", qty},    {"PRAPCENA", price},
            {"PRAPDAVK", "9981"},   {"PRAPDAVO", "9981"}, {"PRAPVRPR", "01"}};
}

// The pro-forma invoice has a material and a VAT tariff line.
std::vector<Row> prap() {
    return {
        item("P", "240001", "1", "0200", "1.000", "890.0000"),
        item("P", "240001", "2", "9981", "1.000", "195.8000"),
        item("D", "240001", "1", "0001", "20.000", "35.4000"),
        item("S", "240001", "1", "0001", "5.000", "35.4000"),
        item("S", "240002", "1", "0001", "2.000", "35.4000"),
    };
}

Row excise(const char* control, const char* document, const char* index, const char* date,
           const char* qty, const char* amount) {
    return {{"TRCACTRL", control}, {"TRCADOKU", document}, {"TRCAINDX", index}, {"TRCADATU", date},
            {"TRCAMATE", "0001"},  {"TRCAKOLI", qty},      {"TRCAZNES", amount}};
}

// Two excise records of stock transfer 240001, one of 240002.
std::vector<Row> trca() {
    return {
        excise("000001", "S240001", "1", "11.01.2024", "5.000", "12.30"),
        excise("000002", "S240001", "2", "11.01.2024", "1.000", "2.46"),
        excise("000003", "S240002", "1", "18.01.2024", "2.000", "4.92"),
    };
}

}  // namespace

std::vector<Row> clientDocumentRows(const std::string& code) {
    if (code == "RACN") {
        return racn();
    }
    if (code == "RACP") {
        return racp();
    }
    if (code == "STRO") {
        return stro();
    }
    if (code == "PTXT") {
        return ptxt();
    }
    if (code == "PTNL") {
        return ptnl();
    }
    if (code == "KNZR") {
        return clientStatementRows();
    }
    if (code == "PRAC") {
        return prac();
    }
    if (code == "PRAP") {
        return prap();
    }
    if (code == "TRCA") {
        return trca();
    }
    return {};
}

}  // namespace kvo::books
