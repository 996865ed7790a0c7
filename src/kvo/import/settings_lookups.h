#pragma once
// What the settings dialog reads from the books and the client's package while a run has both
// open: the client's VAT tariff of a row with the service tariffs to choose from (`Tfddv`), and
// the rows of the transaction-type window filled from the conversion cache ("Dopolnitev
// konverzijske tabele"). Reading only; the tables' orders are left on order 1.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvo/acquisition/source_tables.h"
#include "kvo/store/data_module.h"
#include "kvo/ui/ui.h"

namespace kvo {

// A VAT tariff: a material "9981" ... "9989" with its rate and name.
struct TariffInfo {
    std::string code;
    double rate = 0;
    std::string name;
};

// A service tariff with the codes of its three tariff materials (empty where there is none).
struct ServiceTariff {
    TariffInfo tariff;
    std::string services;  // "KVO" + code + "S"
    std::string goods;     // "KVO" + code + "T"
    std::string products;  // "KVO" + code + "P"
};

// Whether the dialog may offer the tariff choice: both material tables open.
bool tariffChoiceAvailable(DataModule& data, SourceTables* source);
// The client's tariff `code` in its material table; nothing when absent or blank.
// REQUIRES: tariffChoiceAvailable.
std::optional<TariffInfo> clientTariff(SourceTables& source, std::string_view code);
// The service's tariffs "9981" ... "9989" that exist, in code order.
// REQUIRES: the service's MATE is open.
std::vector<ServiceTariff> serviceTariffs(DataModule& data);

// Whether both transaction-type tables (the client's and the service's) are open.
bool transactionTypesAvailable(DataModule& data, SourceTables* source);
// One row per vprokonv row (in its order): the client type and the service type it converts
// to, with the descriptions and accounts of each side where the two tables have them. No rows
// when the service has no types of its firm kind. `serviceKind` is PERSFOZN of the service's
// company, `clientKind` that of the client.
// REQUIRES: transactionTypesAvailable.
std::vector<TransactionTypeRow> conversionCompletionRows(DataModule& data, SourceTables& source,
                                                         const ConversionCaches& caches,
                                                         const std::string& serviceKind,
                                                         const std::string& clientKind);
// PERSFOZN of row "9999" of an open PERS table (one blank when it has no such row).
std::string companyKindOf(xbase::IndexedTable& pers);

}  // namespace kvo
