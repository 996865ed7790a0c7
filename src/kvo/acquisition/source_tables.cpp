/*
 * Finds, opens, packs and re-indexes the fourteen client tables in one unpack folder. A fixed spec
 * array, indexed by enum value, gives each table's file, index name, tag and key expression, and
 * tables_ caches one open handle per slot. dropMissingStructuralIndex clears the header flag of a
 * table whose structural index file is absent, so files removed by deleteOldIndexFiles do not
 * block the open. closeAll releases every handle, and the destructor runs it too.
 */
#include "kvo/acquisition/source_tables.h"

#include "kvo/ui/ui.h"
#include "xbase/error.h"

namespace kvo {

namespace {

namespace fs = std::filesystem;

// By SourceTable, in enumeration order.
constexpr std::array<SourceTableSpec, kSourceTableCount> kSpecs = {{
    {"PERS", "PERS.DBF", "pers", "PERSCTRL", "PERSCTRL"},
    {"POPA", "POPA.DBF", "popa", "POPACTRL", "POPACTRL"},
    {"RACN", "RACN.DBF", "racn", "RACNCTRL", "RACNCTRL"},
    {"RACP", "RACP.DBF", "racp", "RACPCTRL", "RACPCTRL+STR(RACPINDX,5)"},
    {"ORGE", "ORGE.DBF", "orge", "ORGECTRL", "ORGECTRL"},
    {"PRAC", "PRAC.DBF", "prac", "PRACCTRL", "PRACOZNA+PRACCTRL"},
    {"PRAP", "PRAP.DBF", "prap", "PRAPCTRL", "PRAPOZNA+PRAPCTRL+str(prapindx,5)"},
    {"TRCA", "TRCA.DBF", "trca", "TRCADOKU", "TRCADOKU"},
    {"STRO", "STRO.DBF", "stro", "STROCTRL", "STROCTRL"},
    {"PTNL", "PTNL.DBF", "ptnl", "PTNLCTRL", "PTNLCTRL"},
    {"KNZR", "KNZR.DBF", "knzr", "KNZRDATI", "dtos(KNZRDATI)+str(KNZRZAPO,5)+str(KNZRZAPZ,5)"},
    {"PTXT", "PTXT.DBF", "PTXT", "PTXTCTRL", "PTXTOZNA+PTXTOZN1+PTXTCTRL"},
    {"MATE", "MATE.DBF", "mate", "MATECTRL", "MATECTRL"},
    {"VSTR", "VSTR.DBF", "vstr", "VSTRCTRL", "VSTRFIRM+VSTROZNA+VSTRCTRL"},
}};

// The index files a package may bring along and that are rebuilt from scratch.
constexpr std::array<std::string_view, 10> kOldIndexNames = {
    "pers", "popa", "racn", "racp", "stro", "ptnl", "knzr", "prac", "prap", "trca"};

// Byte 28 of a DBF header: bit 0 says the table has a structural index of its own name.
constexpr std::uint64_t kTableFlagsOffset = 28;
constexpr unsigned char kStructuralIndexFlag = 0x01;

// kSpecs and tables_ both rely on the enumerators running from 0 to 13 in declaration order, so a
// new table must go at the same place in the enum and in kSpecs.
std::size_t slot(SourceTable table) {
    return static_cast<std::size_t>(table);
}

}  // namespace

const SourceTableSpec& sourceTableSpec(SourceTable table) {
    return kSpecs[slot(table)];
}

SourceTables::SourceTables(fs::path unpackDir, IndexKind kind, xbase::FileSystem& fs)
    : dir_(std::move(unpackDir)), kind_(kind), fs_(fs) {}

// Closing here means that an owner leaving scope through an exception still releases the exclusive
// opens.
SourceTables::~SourceTables() {
    closeAll();
}

fs::path SourceTables::fileOf(SourceTable table) const {
    return dir_ / std::string(sourceTableSpec(table).file);
}

SourcePresence SourceTables::presence() const {
    // find yields an optional path, and presence is only whether it has a value; RACP and PRAP
    // have no flag of their own.
    const auto has = [this](SourceTable t) { return fs_.find(fileOf(t)).has_value(); };
    SourcePresence p;
    p.pers = has(SourceTable::Pers);
    p.popa = has(SourceTable::Popa);
    p.racn = has(SourceTable::Racn);
    p.stro = has(SourceTable::Stro);
    p.ptnl = has(SourceTable::Ptnl);
    p.knzr = has(SourceTable::Knzr);
    p.ptxt = has(SourceTable::Ptxt);
    p.mate = has(SourceTable::Mate);
    p.prac = has(SourceTable::Prac);
    p.trca = has(SourceTable::Trca);
    p.orge = has(SourceTable::Orge);
    p.vstr = has(SourceTable::Vstr);
    return p;
}

void SourceTables::deleteOldIndexFiles() {
    for (std::string_view name : kOldIndexNames) {
        // Each name gets the current kind's extension appended, and names not found are skipped
        // silently.
        if (const auto found = fs_.find(dir_ / (std::string(name) + indexExtension(kind_))))
            fs_.remove(*found);
    }
}

void SourceTables::dropMissingStructuralIndex(const fs::path& dbf) {
    // The structural index shares the table's stem, so PERS.DBF pairs with PERS plus the index
    // extension.
    fs::path structural = dbf;
    structural.replace_extension(indexExtension(kind_));
    if (fs_.find(structural))
        return;
    const auto file = fs_.open(dbf, xbase::OpenMode::Exclusive);
    unsigned char flags = 0;
    // A header shorter than 29 bytes, or one without the flag, is left unchanged.
    if (file->readAt(kTableFlagsOffset, &flags, 1) != 1 || (flags & kStructuralIndexFlag) == 0)
        return;
    // Only bit 0 is cleared and the other flag bits are kept; for example, 0x03 becomes 0x02.
    flags = static_cast<unsigned char>(flags & ~kStructuralIndexFlag);
    file->writeAt(kTableFlagsOffset, &flags, 1);
}

xbase::IndexedTable& SourceTables::open(SourceTable table) {
    auto& entry = tables_[slot(table)];
    if (entry)
        return *entry;
    const auto dbf = fs_.find(fileOf(table));
    if (!dbf)
        throw xbase::Error(fileOf(table).string(), "table not found");
    // This runs before the open so that the engine is not asked to attach an index that is gone.
    dropMissingStructuralIndex(*dbf);
    xbase::DbfOptions options;
    options.indexCachePages = kIndexCachePages;
    options.codePage = xbase::CodePage::Cp852;
    options.mode = xbase::OpenMode::Exclusive;
    options.fileSystem = &fs_;
    // The lock family follows the index kind: Cdx for Cdx, and Nsx for every other kind.
    options.family = kind_ == IndexKind::Cdx ? xbase::LockFamily::Cdx : xbase::LockFamily::Nsx;
    entry = xbase::IndexedTable::open(*dbf, options);
    return *entry;
}

void SourceTables::packAndIndex(SourceTable table, Ui& ui) {
    const SourceTableSpec& spec = sourceTableSpec(table);
    const std::string label(spec.code);
    ui.setStatusText(label);
    ui.appendLog(label);
    ui.processEvents();
    xbase::IndexedTable& t = open(table);
    // The callback holds ui and label by reference, so it is valid only while this call runs. For
    // POPA at 45 it replaces the last log line with "POPA 45%".
    const xbase::ProgressFn progress = [&ui, &label](int percent) {
        ui.replaceLastLog(label + " " + std::to_string(percent) + "%");
        ui.processEvents();
    };
    // Packing comes before the tag, so the index is built over the remaining records only.
    t.pack(progress);
    t.createTag(dir_ / (std::string(spec.indexName) + indexExtension(kind_)), spec.tag,
                spec.keyExpression, progress);
}

bool SourceTables::isOpen(SourceTable table) const {
    return tables_[slot(table)] != nullptr;
}

xbase::IndexedTable& SourceTables::table(SourceTable table) {
    return *tables_[slot(table)];
}

void SourceTables::selectFirstOrders() {
    for (auto& t : tables_) {
        if (t && t->orderCount() > 0) {
            t->setOrder(std::size_t{1});
            t->table().goTop();
        }
    }
}

void SourceTables::closeAll() {
    for (auto& t : tables_) {
        if (!t)
            continue;
        try {
            t->closeIndexes();
            t->table().close();
        } catch (const std::exception&) {
            // A table that cannot be closed cleanly is dropped all the same; the unpack
            // folder is emptied before the next reading.
        }
        // The slot is emptied even after a failed close, so isOpen turns false and a later open
        // reopens the file.
        t.reset();
    }
}

}  // namespace kvo
