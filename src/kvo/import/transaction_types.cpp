/*
 * Builds the rows of the transaction-type dialog and stores its answer. The client's VSTR records
 * under its firm kind and record kind "P" become rows. Rows are marked used when a type appears in
 * the client's RACN or STRO invoices. Stored conversions and the service's own VSTR records then
 * fill the service side. checkprometi and showTransactionTypes share markUsedTypes and
 * seekServiceType. Both functions move the VSTR cursors and leave them on order 1 unscoped, while
 * the invoice tables go back to their record. storeTransactionTypes writes the pairs as one
 * transaction.
 */
#include "kvo/import/transaction_types.h"

#include <algorithm>
#include <cstdint>

#include "kvo/app/routines.h"
#include "kvo/import/step_transaction.h"
#include "kvo/store/fields.h"

namespace kvo {

namespace {

using field::text;

// The client's organisation variant: only when cost centres are imported and the client's
// ORGE "9999" says it.
std::string clientVariant(ImportContext& ctx) {
    // Without the "orge" setting, the books' ORGE table or the client's ORGE table, the variant is
    // empty. checkprometi then keeps only client types whose VSTRVARI is blank.
    if (!ctx.settings().flag("orge") || !ctx.data.isOpen(BookTable::Orge) ||
        !ctx.source.isOpen(SourceTable::Orge)) {
        return {};
    }
    xbase::IndexedTable& orges = ctx.source.table(SourceTable::Orge);
    orges.setOrder(std::size_t{1});
    if (!orges.table().seek("9999"))
        return {};
    return trimBlanks(text(orges.table(), "ORGEVARI"));
}

// The table is left on the record it stood on: the window may be asked for while an importer
// walks that very table.
void markUsed(ImportContext& ctx, SourceTable table, const char* const (&fields)[4],
              std::vector<TransactionTypeRow>& rows) {
    xbase::DbfTable& t = ctx.source.table(table).table();
    // A table at its end has no record to return to, so 0 means none and the walk leaves the
    // cursor at the end.
    const std::uint32_t standing = t.eof() ? 0 : t.recno();
    // Every record is walked, not a scope. A row is marked when any of the four fields of any
    // record, trimmed, equals its trimmed type.
    for (t.goTop(); !t.eof(); t.next()) {
        for (const char* name : fields) {
            const std::string type = trimBlanks(text(t, name));
            if (type.empty())
                continue;
            for (TransactionTypeRow& row : rows) {
                if (trimBlanks(row.vproiz) == type)
                    row.obstaja = true;
            }
        }
    }
    if (standing != 0)
        t.go(standing);
}

// Marks the rows whose type the package's issued invoices (when `racn`) and received invoices
// (when `stro`) use.
void markUsedTypes(ImportContext& ctx, std::vector<TransactionTypeRow>& rows, bool racn,
                   bool stro) {
    // Each invoice table carries four type fields, and a type named in any of them marks the row.
    static const char* const racnFields[4] = {"racnvrpr", "racnvrps", "racnvrpa", "racnvrpq"};
    static const char* const stroFields[4] = {"strovrs1", "strovrs2", "strovrs3", "strovrs4"};
    if (racn && ctx.source.isOpen(SourceTable::Racn))
        markUsed(ctx, SourceTable::Racn, racnFields, rows);
    if (stro && ctx.source.isOpen(SourceTable::Stro))
        markUsed(ctx, SourceTable::Stro, stroFields, rows);
}

// The service's VSTR positioned on its transaction type `code`, when it has one. The key holds
// the organisation variant where the table has that field.
bool seekServiceType(ImportContext& ctx, const std::string& code) {
    xbase::IndexedTable& vstr = ctx.data.table(BookTable::Vstr);
    vstr.setOrder(std::size_t{1});
    xbase::DbfTable& t = vstr.table();
    // The key is the first letter of the company's type code, then the organisation variant where
    // VSTRVARI exists, then "P", then the code. For example, with type code "F…", variant "01" and
    // code "100" the seek is for "F01P100".
    std::string key = ctx.company.typeCode.substr(0, 1);
    if (field::has(t, "VSTRVARI"))
        key += ctx.data.orgVariant();
    return t.seek(key + "P" + code);
}

}  // namespace

std::vector<ServiceTransactionType> serviceTransactionTypes(DataModule& data,
                                                            const std::string& firmKind) {
    if (!data.isOpen(BookTable::Vstr))
        return {};
    return serviceTransactionTypes(data.table(BookTable::Vstr), firmKind);
}

std::vector<ServiceTransactionType> serviceTransactionTypes(xbase::IndexedTable& vstr,
                                                            const std::string& firmKind) {
    std::vector<ServiceTransactionType> types;
    // An empty firm kind yields no types instead of scoping on an empty prefix.
    if (firmKind.empty())
        return types;
    vstr.setOrder(std::size_t{1});
    xbase::DbfTable& t = vstr.table();
    const std::string firm = firmKind.substr(0, 1);
    // The key holds the variant between firm kind and record kind where the table has it, so
    // the firm kind is the only common prefix; the record kind is checked on the field.
    t.setScope(firm, firm);
    for (t.goTop(); !t.eof(); t.next()) {
        // Only records whose VSTROZNA is "P" are transaction types. Other records inside the firm
        // scope are skipped.
        if (trimBlanks(text(t, "VSTROZNA")) != "P")
            continue;
        types.push_back({text(t, "vstrctrl"), text(t, "vstropis"), text(t, "vstrfpro"),
                         text(t, "vstrmpro"), text(t, "vstrfppr"), text(t, "vstrmppr")});
    }
    // The scope is cleared so that later seeks on VSTR see the whole table.
    t.clearScope();
    return types;
}

TransactionTypeCheck checkprometi(ImportContext& ctx, bool firstTransfer) {
    TransactionTypeCheck out;
    if (!ctx.source.isOpen(SourceTable::Vstr))
        return out;
    xbase::IndexedTable& vstrs = ctx.source.table(SourceTable::Vstr);
    xbase::DbfTable& v = vstrs.table();
    vstrs.setOrder(std::size_t{1});
    // The scope is the firm kind's first letter followed by "P", so firm kind "F" walks the keys
    // starting "FP".
    const std::string scope = ctx.run.persfozn.substr(0, 1) + "P";
    const std::string variant = clientVariant(ctx);
    v.setScope(scope, scope);
    for (v.goTop(); !v.eof(); v.next()) {
        // Unlike the service listing, only the client's own variant is kept.
        if (trimBlanks(text(v, "VSTRVARI")) != variant)
            continue;
        TransactionTypeRow row;
        row.vproiz = text(v, "vstrctrl");
        row.izopis = text(v, "vstropis");
        row.sfpro = text(v, "vstrfpro");
        row.smpro = text(v, "vstrmpro");
        row.sfppr = text(v, "vstrfppr");
        row.smppr = text(v, "vstrmppr");
        out.rows.push_back(std::move(row));
    }
    v.clearScope();

    const CompanySettings& s = ctx.settings();
    // On a first transfer both invoice tables are scanned, whatever the racn and stro settings
    // say.
    markUsedTypes(ctx, out.rows, firstTransfer || s.flag("racn"), firstTransfer || s.flag("stro"));

    for (TransactionTypeRow& row : out.rows) {
        // A type with a stored conversion counts as used even when no invoice names it. It takes
        // the stored service type, plus that type's description when the service's VSTR holds it.
        if (const auto stored = storedTransactionType(ctx.data.caches(), row.vproiz)) {
            row.novo = false;
            row.obstaja = true;
            row.vprov = trimBlanks(*stored);
            if (seekServiceType(ctx, row.vprov))
                row.vopis = text(ctx.data.table(BookTable::Vstr).table(), "vstropis");
        }
        // A row still new but marked used has no conversion, and the caller learns this through
        // unresolved.
        if (row.obstaja && row.novo)
            out.unresolved = true;
    }
    // Rows neither used nor converted are dropped only after unresolved is settled, so they never
    // set it.
    std::erase_if(out.rows, [](const TransactionTypeRow& r) { return !r.obstaja; });

    // Where the service has a type with the client's own code, that record's fields overwrite
    // vprov and vopis, including any taken from a stored conversion.
    for (TransactionTypeRow& row : out.rows) {
        if (!seekServiceType(ctx, row.vproiz))
            continue;
        const xbase::DbfTable& t = ctx.data.table(BookTable::Vstr).table();
        row.vprov = text(t, "vstrctrl");
        row.vopis = text(t, "vstropis");
        row.vfpro = text(t, "vstrfpro");
        row.vmpro = text(t, "vstrmpro");
        row.vfppr = text(t, "vstrfppr");
        row.vmppr = text(t, "vstrmppr");
    }
    return out;
}

void showTransactionTypes(ImportContext& ctx) {
    if (!ctx.source.isOpen(SourceTable::Vstr))
        return;
    xbase::IndexedTable& vstrs = ctx.source.table(SourceTable::Vstr);
    xbase::DbfTable& v = vstrs.table();
    vstrs.setOrder(std::size_t{1});
    // Every variant is listed here, and no stored conversion is consulted. Rows are kept or
    // dropped on obstaja exactly as markUsedTypes leaves it.
    const std::string scope = ctx.run.persfozn.substr(0, 1) + "P";
    std::vector<TransactionTypeRow> rows;
    v.setScope(scope, scope);
    for (v.goTop(); !v.eof(); v.next()) {
        TransactionTypeRow row;
        row.vproiz = text(v, "vstrctrl");
        row.izopis = text(v, "vstropis");
        rows.push_back(std::move(row));
    }
    v.clearScope();
    const CompanySettings& s = ctx.settings();
    // Here only the racn and stro settings decide which invoice tables are scanned.
    markUsedTypes(ctx, rows, s.flag("racn"), s.flag("stro"));
    std::erase_if(rows, [](const TransactionTypeRow& r) { return !r.obstaja; });
    for (TransactionTypeRow& row : rows) {
        if (!seekServiceType(ctx, row.vproiz))
            continue;
        const xbase::DbfTable& t = ctx.data.table(BookTable::Vstr).table();
        row.vprov = text(t, "vstrctrl");
        row.vopis = text(t, "vstropis");
    }
    // Nothing is stored unless the dialog reports that it was confirmed.
    if (ctx.ui.editTransactionTypes(rows))
        storeTransactionTypes(ctx.data, rows);
}

void storeTransactionTypes(DataModule& data, const std::vector<TransactionTypeRow>& rows) {
    // Each row gives one pair, client type and service type, in row order, even when vprov is
    // empty.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const TransactionTypeRow& row : rows)
        pairs.emplace_back(row.vproiz, row.vprov);
    // All entries or none: a run killed halfway would leave a record appended but never written.
    ConversionTable& konv = data.conversion();
    inOneTransaction({&konv.table()}, [&] { konv.storeTransactionTypes(pairs, data.caches()); });
}

}  // namespace kvo
