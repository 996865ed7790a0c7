#include "kvo/import/totals_reader.h"

#include "kvo/app/routines.h"
#include "kvo/store/fields.h"

namespace kvo {

namespace {

const char* const kTariffs[] = {"9981", "9982", "9983", "9984", "9985",
                                "9986", "9987", "9988", "9989"};

double rateOf(const std::map<std::string, double>& rates, const std::string& tariff) {
    const auto it = rates.find(tariff);
    return it == rates.end() ? 0.0 : it->second;
}

}  // namespace

TotalsReader::TotalsReader(ImportContext& ctx) : vat_(ctx) {
    if (ctx.source.isOpen(SourceTable::Mate)) {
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
    t.goTop();
    return rates;
}

void TotalsReader::sum(KindTotals& totals, TotalsSide side, const xbase::DbfTable& record,
                       const AmountFields& fields) const {
    for (const std::string& name : fields.amounts) {
        if (field::has(record, name))
            totals.sum(side, name, field::number(record, name));
    }
    if (fields.quantity.empty() || !field::has(record, fields.tariff))
        return;
    const double base =
        field::number(record, fields.quantity) * field::number(record, fields.price);
    const std::string own = trimBlanks(field::text(record, fields.tariff));
    const bool package = side == TotalsSide::Package;
    // The books name the tariff as the conversion made it; the package's is named so too.
    const std::string tariff = package ? trimBlanks(vat_.cnvddv(own)) : own;
    const std::string label = tariff.empty() ? "-" : tariff;
    totals.sum(side, "osnova " + label, base);
    if (rates_) {
        const double rate = rateOf(package ? packageRates_ : bookRates_, own);
        totals.sum(side, "DDV " + label, base * rate / 100.0);
    }
}

}  // namespace kvo
