/*
 * Sums records into control totals for the package side or the books side. The constructor reads
 * the rates of tariffs 9981 to 9989 from each MATE that is open. sum adds every amount field it is
 * given and, for line fields, a base of quantity × price and its VAT under names per tariff. Field
 * numbers are cached per table and field set, and figure names and rates per side and tariff, so
 * repeated calls only look them up.
 */
#include "kvo/import/totals_reader.h"

#include "kvo/app/routines.h"
#include "kvo/store/fields.h"

namespace kvo {

namespace {

const char* const kTariffs[] = {"9981", "9982", "9983", "9984", "9985",
                                "9986", "9987", "9988", "9989"};

// A tariff that has no rate counts as rate 0, so its VAT adds nothing.
double rateOf(const std::map<std::string, double>& rates, const std::string& tariff) {
    const auto it = rates.find(tariff);
    return it == rates.end() ? 0.0 : it->second;
}

}  // namespace

TotalsReader::TotalsReader(ImportContext& ctx) : vat_(ctx) {
    if (ctx.source.isOpen(SourceTable::Mate)) {
        // VAT is summed only when the client's MATE is open; the books' MATE alone gives rates but
        // no VAT sums.
        rates_ = true;
        packageRates_ = readRates(ctx.source.table(SourceTable::Mate));
    }
    if (ctx.data.isOpen(BookTable::Mate))
        bookRates_ = readRates(ctx.data.table(BookTable::Mate));
}

TotalsReader::Rates TotalsReader::readRates(xbase::IndexedTable& mate) {
    Rates rates;
    xbase::DbfTable& t = mate.table();
    mate.setOrder(std::size_t{1});
    for (const char* tariff : kTariffs) {
        if (t.seek(tariff))
            rates[tariff] = field::number(t, "MATECENA");
    }
    // After the seeks the table is left at its top on order 1.
    t.goTop();
    return rates;
}

const TotalsReader::Positions& TotalsReader::positionsOf(const xbase::DbfTable& record,
                                                         const AmountFields& fields) const {
    // A linear search by table address and field set; a combination seen for the first time
    // computes its field numbers once and is appended.
    for (const Positions& p : positions_) {
        if (p.table == &record && p.fields == fields)
            return p;
    }
    Positions p{&record, fields, {}, 0, 0, 0};
    for (const std::string& name : fields.amounts)
        p.amounts.push_back(record.fieldPos(name));
    if (!fields.quantity.empty()) {
        p.quantity = record.fieldPos(fields.quantity);
        p.price = record.fieldPos(fields.price);
        p.tariff = record.fieldPos(fields.tariff);
    }
    return positions_.emplace_back(std::move(p));
}

const TotalsReader::TariffFigures& TotalsReader::figuresOf(TotalsSide side,
                                                           const std::string& own) const {
    const auto key = std::make_pair(side, own);
    if (const auto it = figures_.find(key); it != figures_.end())
        return it->second;
    const bool package = side == TotalsSide::Package;
    // The books name the tariff as the conversion made it; the package's is named so too.
    const std::string tariff = package ? trimBlanks(vat_.cnvddv(own)) : own;
    // A blank tariff is labelled "-", so such lines sum under "osnova -" and "DDV -".
    const std::string label = tariff.empty() ? "-" : tariff;
    TariffFigures f{"osnova " + label, "DDV " + label,
                    rateOf(package ? packageRates_ : bookRates_, own)};
    return figures_.emplace(key, std::move(f)).first->second;
}

void TotalsReader::sum(KindTotals& totals, TotalsSide side, const xbase::DbfTable& record,
                       const AmountFields& fields) const {
    const Positions& p = positionsOf(record, fields);
    for (std::size_t i = 0; i < p.amounts.size(); ++i) {
        if (p.amounts[i] != 0)
            totals.sum(side, fields.amounts[i], record.getNumber(p.amounts[i]));
    }
    // Lines are summed only when a tariff field exists; a missing quantity or price counts as 0,
    // which gives a base of 0.
    if (fields.quantity.empty() || p.tariff == 0)
        return;
    const double quantity = p.quantity == 0 ? 0.0 : record.getNumber(p.quantity);
    const double price = p.price == 0 ? 0.0 : record.getNumber(p.price);
    // Example: 3 × 10.00 under a tariff of rate 22 adds 30 to its base and 6.6 to its VAT.
    const double base = quantity * price;
    const TariffFigures& f = figuresOf(side, trimBlanks(record.getText(p.tariff)));
    totals.sum(side, f.base, base);
    if (rates_)
        totals.sum(side, f.vat, base * f.rate / 100.0);
}

}  // namespace kvo
