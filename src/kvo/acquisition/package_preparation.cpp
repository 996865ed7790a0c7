#include "kvo/acquisition/package_preparation.h"

#include "kvo/ui/ui.h"

namespace kvo {

namespace {

// The order of packing and indexing. POPA is required: it is indexed even when absent, so
// that its absence stops the phase with the engine's error.
constexpr std::array<SourceTable, 13> kIndexOrder = {
    SourceTable::Pers, SourceTable::Popa, SourceTable::Racn, SourceTable::Racp, SourceTable::Orge,
    SourceTable::Prac, SourceTable::Prap, SourceTable::Trca, SourceTable::Stro, SourceTable::Ptnl,
    SourceTable::Knzr, SourceTable::Ptxt, SourceTable::Mate};

// The tables that open at once when their file is there; RACP and PRAP come with their
// headers whether or not their own files are there.
void openPresent(SourceTables& tables, const SourcePresence& p) {
    const std::pair<bool, SourceTable> candidates[] = {
        {p.pers, SourceTable::Pers}, {p.popa, SourceTable::Popa}, {p.racn, SourceTable::Racn},
        {p.racn, SourceTable::Racp}, {p.orge, SourceTable::Orge}, {p.prac, SourceTable::Prac},
        {p.prac, SourceTable::Prap}, {p.trca, SourceTable::Trca}, {p.stro, SourceTable::Stro},
        {p.ptnl, SourceTable::Ptnl}, {p.knzr, SourceTable::Knzr}, {p.ptxt, SourceTable::Ptxt},
        {p.mate, SourceTable::Mate}};
    for (const auto& [present, table] : candidates) {
        if (present)
            tables.open(table);
    }
}

void indexAll(SourceTables& tables, PreparedPackage& out, Ui& ui) {
    ui.appendLog("");
    ui.appendLog("Indeksiranje prebranih podatkov.");
    for (SourceTable table : kIndexOrder) {
        if (!tables.isOpen(table) && table != SourceTable::Popa)
            continue;
        tables.packAndIndex(table, ui);
        if (table == SourceTable::Pers)
            out.numbering = readSourceNumbering(tables.table(SourceTable::Pers));
    }
}

void indexLateTables(SourceTables& tables, const SourcePresence& p, Ui& ui) {
    tables.selectFirstOrders();
    for (const auto& [present, table] :
         {std::pair{p.vstr, SourceTable::Vstr}, std::pair{p.orge, SourceTable::Orge}}) {
        if (!present)
            continue;
        tables.packAndIndex(table, ui);
        tables.table(table).setOrder(std::size_t{1});
        tables.table(table).table().goTop();
    }
    ui.appendLog("");
}

}  // namespace

PreparedPackage prepareSourceTables(const std::filesystem::path& unpackDir, IndexKind kind,
                                    const std::string& companyTaxNumber, Ui& ui,
                                    xbase::FileSystem& fs) {
    PreparedPackage out;
    auto tables = std::make_unique<SourceTables>(unpackDir, kind, fs);
    tables->deleteOldIndexFiles();
    out.presence = tables->presence();
    // The status label names the table being packed or indexed; once none is, it is emptied,
    // also when the preparation stops.
    try {
        openPresent(*tables, out.presence);
        indexAll(*tables, out, ui);
        const auto marks = checkSourceCompany(tables->table(SourceTable::Pers), companyTaxNumber);
        if (!marks) {
            ui.setStatusText("");
            ui.message("", kWrongCompanyMessage, MessageKind::Plain);
            tables->closeAll();
            return out;
        }
        out.marks = *marks;
        indexLateTables(*tables, out.presence, ui);
    } catch (...) {
        ui.setStatusText("");
        tables->closeAll();
        throw;
    }
    ui.setStatusText("");
    out.belongs = true;
    out.tables = std::move(tables);
    return out;
}

}  // namespace kvo
