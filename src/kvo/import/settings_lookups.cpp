/*
 * Reads tariff and transaction-type data for the settings dialog from the books' and the client
 * package's tables, writing nothing. Lookups seek by code on order 1 and switch to order 2 only
 * for a short-name seek, switching back afterwards, so callers find order 1 set. Record positions
 * are not restored, so each caller seeks again before reading.
 */
#include "kvo/import/settings_lookups.h"

#include "kvo/app/routines.h"
#include "kvo/store/fields.h"

namespace kvo {

namespace {

using field::text;

// Returns matectrl of the record with this short name, or empty when the seek fails; order 1 is
// restored either way.
std::string materialByShortName(xbase::IndexedTable& mate, const std::string& shortName) {
    mate.setOrder(std::size_t{2});
    const bool found = mate.table().seek(sortnameSeekText(shortName));
    std::string code = found ? text(mate.table(), "matectrl") : std::string();
    mate.setOrder(std::size_t{1});
    return code;
}

// Reads the current record only, so the caller must have positioned it by a successful seek.
TariffInfo tariffHere(const xbase::DbfTable& t) {
    return {text(t, "matectrl"), field::number(t, "matecena"), text(t, "matenazi")};
}

}  // namespace

bool tariffChoiceAvailable(DataModule& data, SourceTables* source) {
    return source && source->isOpen(SourceTable::Mate) && data.isOpen(BookTable::Mate);
}

std::optional<TariffInfo> clientTariff(SourceTables& source, std::string_view code) {
    // Blanks are trimmed first, and a code of blanks only returns nothing without any seek.
    const std::string key = trimBlanks(code);
    if (key.empty())
        return std::nullopt;
    xbase::IndexedTable& mates = source.table(SourceTable::Mate);
    mates.setOrder(std::size_t{1});
    if (!mates.table().seek(key))
        return std::nullopt;
    return tariffHere(mates.table());
}

std::vector<ServiceTariff> serviceTariffs(DataModule& data) {
    std::vector<ServiceTariff> out;
    xbase::IndexedTable& mate = data.table(BookTable::Mate);
    // Each code from 9981 to 9989 is tried in turn and absent ones are skipped, which keeps the
    // result in code order.
    for (int n = 9981; n <= 9989; ++n) {
        const std::string code = std::to_string(n);
        // The order is set again on every pass because the short-name seeks of the previous pass
        // moved the record; for the same reason tariffHere reads the tariff before those seeks.
        mate.setOrder(std::size_t{1});
        if (!mate.table().seek(code))
            continue;
        ServiceTariff tariff{tariffHere(mate.table()), {}, {}, {}};
        // Example: code 9982 looks up the short names KVO9982S, KVO9982T and KVO9982P; a name that
        // is not found leaves its field empty.
        tariff.services = materialByShortName(mate, "KVO" + code + "S");
        tariff.goods = materialByShortName(mate, "KVO" + code + "T");
        tariff.products = materialByShortName(mate, "KVO" + code + "P");
        out.push_back(std::move(tariff));
    }
    mate.setOrder(std::size_t{1});
    return out;
}

bool transactionTypesAvailable(DataModule& data, SourceTables* source) {
    return source && source->isOpen(SourceTable::Vstr) && data.isOpen(BookTable::Vstr);
}

std::string companyKindOf(xbase::IndexedTable& pers) {
    pers.setOrder(std::size_t{1});
    // Without a row 9999 the kind is a single blank, which still joins into the seek prefixes.
    if (!pers.table().seek("9999"))
        return " ";
    return field::padded(pers.table(), "PERSFOZN");
}

std::vector<TransactionTypeRow> conversionCompletionRows(DataModule& data, SourceTables& source,
                                                         const ConversionCaches& caches,
                                                         const std::string& serviceKind,
                                                         const std::string& clientKind) {
    std::vector<TransactionTypeRow> rows;
    xbase::IndexedTable& vstr = data.table(BookTable::Vstr);
    xbase::IndexedTable& vstrs = source.table(SourceTable::Vstr);
    vstr.setOrder(std::size_t{1});
    vstrs.setOrder(std::size_t{1});
    xbase::DbfTable& service = vstr.table();
    xbase::DbfTable& client = vstrs.table();
    // When the service's table has a VSTRVARI field, the organisation variant sits between the
    // firm kind and "P"; for example kind "A" and variant "1" give "A1P", otherwise the prefix is
    // "AP".
    const std::string prefix =
        field::has(service, "VSTRVARI") ? serviceKind + data.orgVariant() + "P" : serviceKind + "P";
    // A failed seek on the bare prefix means the service has no types of this kind, so no rows are
    // returned.
    if (!service.seek(prefix))
        return rows;
    // Rows follow vprokonv in vproByIz order; column 0 holds the client's type and column 1 the
    // service type it converts to.
    for (const auto id : caches.vprokonv.ordered(caches.vproByIz)) {
        TransactionTypeRow row;
        row.vproiz = trimBlanks(caches.vprokonv.text(id, 0));
        row.vprov = trimBlanks(caches.vprokonv.text(id, 1));
        // The client's side is sought by the client's kind, "P" and the client type; only when it
        // is found are obstaja and novo cleared, otherwise they keep the values TransactionTypeRow
        // starts with.
        if (client.seek(clientKind + "P" + row.vproiz)) {
            row.izopis = text(client, "vstropis");
            row.sfpro = text(client, "vstrfpro");
            row.smpro = text(client, "vstrmpro");
            row.sfppr = text(client, "vstrfppr");
            row.smppr = text(client, "vstrmppr");
            row.obstaja = false;
            row.novo = false;
        }
        // The service's side uses the same prefix as the check above plus the converted type; a
        // type that is not found leaves the service columns empty.
        if (service.seek(prefix + row.vprov)) {
            row.vopis = text(service, "vstropis");
            row.vfpro = text(service, "vstrfpro");
            row.vmpro = text(service, "vstrmpro");
            row.vfppr = text(service, "vstrfppr");
            row.vmppr = text(service, "vstrmppr");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace kvo
