#pragma once
// Summing records into the control totals. A kind states, per table, the amount fields it sums
// (AmountFields); the reader sums one record of the package or of the books by them. Lines of
// quantity × price under a VAT tariff give a base and a VAT per tariff: the package's tariff is
// named as the books name it (through the company's tariff conversion), and each side's VAT
// takes that side's rate of the tariff (matecena of its MATE record), so that a tariff carried
// to one of another rate shows as a difference. Without the client's MATE there are no rates
// to compare and no VAT sums.
//
// One per importer; it reads the rates when made and keeps nothing of the tables but, for each
// table and set of fields it summed, the field numbers (tables keep their fields while a run
// has them open).

#include <map>
#include <string>
#include <vector>

#include "kvo/import/import_context.h"
#include "kvo/import/vat_materials.h"
#include "kvo/store/control_totals.h"

namespace kvo {

struct AmountFields {
    bool operator==(const AmountFields&) const = default;

    std::vector<std::string> amounts;  // summed as they are, each under its own name
    // When all three are named: quantity × price per tariff ("osnova T") and its VAT ("DDV T").
    std::string quantity;
    std::string price;
    std::string tariff;

    // Amount fields only.
    static AmountFields sums(std::vector<std::string> names) {
        return {std::move(names), "", "", ""};
    }
    // Lines of quantity × price under a tariff.
    static AmountFields lines(std::string quantity, std::string price, std::string tariff) {
        return {{}, std::move(quantity), std::move(price), std::move(tariff)};
    }
};

class TotalsReader {
  public:
    // Reads the tariff rows of the company settings and the tariff rates of the client's and
    // the company's MATE, when open (each is left on order 1 at its top).
    explicit TotalsReader(ImportContext& ctx);

    // Adds the current record of `record` to `totals` on `side`. A field the table lacks adds
    // nothing.
    void sum(KindTotals& totals, TotalsSide side, const xbase::DbfTable& record,
             const AmountFields& fields) const;

  private:
    using Rates = std::map<std::string, double>;
    static Rates readRates(xbase::IndexedTable& mate);

    // The field numbers of one AmountFields in one table (0: the table lacks the field).
    struct Positions {
        const xbase::DbfTable* table = nullptr;
        AmountFields fields;
        std::vector<int> amounts;
        int quantity = 0;
        int price = 0;
        int tariff = 0;
    };
    // What a side's tariff sums under: the figure names and the VAT rate.
    struct TariffFigures {
        std::string base;  // "osnova 9981"
        std::string vat;   // "DDV 9981"
        double rate = 0;
    };
    const Positions& positionsOf(const xbase::DbfTable& record, const AmountFields& fields) const;
    const TariffFigures& figuresOf(TotalsSide side, const std::string& own) const;

    VatMaterials vat_;
    bool rates_ = false;  // the client's MATE was there: VAT is summed
    Rates packageRates_;
    Rates bookRates_;
    mutable std::vector<Positions> positions_;
    mutable std::map<std::pair<TotalsSide, std::string>, TariffFigures> figures_;
};

}  // namespace kvo
