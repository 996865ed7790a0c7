#include "books/client_statements.h"

namespace kvo::books {

namespace {

Row statement(const char* mark, const char* date, const char* number, const char* lineNo,
              const char* debit, const char* credit, const char* partner, const char* text,
              const char* document) {
    return {{"KNZROZNA", mark},     {"KNZRDVAL", ""},      {"KNZRDATI", date},
            {"KNZRZAPO", number},   {"KNZRZAPZ", lineNo},  {"KNZRVBRE", debit},
            {"KNZRVDOB", credit},   {"KNZRPOPA", partner}, {"KNZROPIS", text},
            {"KNZRDOKU", document}, {"KNZRDATS", date},    {"KNZRVRPR", "01"}};
}

}  // namespace

// The main account ("0") and the further account "1" interleave by date; account "2" is one
// the company does not know; "B" is the cash desk. One line pays issued invoice 240001, one
// received invoice 240002; the main account has two lines on one statement; statement number
// 0 is never taken.
std::vector<Row> clientStatementRows() {
    std::vector<Row> rows{
        statement("0", "22.01.2024", "1", "1", "0", "1464.00", "0001", "Plačilo računa 240001",
                  "R240001"),
        statement("1", "23.01.2024", "1", "1", "0", "500.00", "0003", "Kupnina", ""),
        statement("0", "25.01.2024", "2", "1", "1220.00", "0", "0001", "Plačilo dobavitelju",
                  "S240002"),
        statement("1", "26.01.2024", "2", "1", "12.50", "0", "", "Bančni stroški", ""),
        statement("2", "27.01.2024", "1", "1", "0", "300.00", "0002", "Nakazilo", ""),
        statement("0", "29.01.2024", "3", "1", "0", "200.00", "0002", "Avans", ""),
        statement("0", "29.01.2024", "3", "2", "50.00", "0", "", "Provizija", ""),
        statement("B", "16.01.2024", "1", "1", "0", "109.80", "0002", "Gotovina blagajna", ""),
        statement("0", "31.01.2024", "0", "0", "0", "0", "", "Začetno stanje", ""),
    };
    rows[0].emplace_back("KNZRSTEV", "SI56 0400 1001 1122 233");
    rows[0].emplace_back("KNZRDATZ", "21.01.2024");
    return rows;
}

}  // namespace kvo::books
