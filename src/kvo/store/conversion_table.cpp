/*
 * Opens the company's conversion table, creating the file when missing, and rebuilds its index on
 * every open. It then serves reads and writes by kind and source key. open() recovers leftover
 * journals and deletes the old index under an exclusive hold. It then packs and creates the three
 * tags exclusively, and reopens read-write on the KVOCTRL+KVOSOUR order. loadCaches copies the
 * VPRO, VPRZ and VDOK rows into the caches, and storeCaches writes them back, replacing each kind
 * whole.
 */
#include "kvo/store/conversion_table.h"

#include "kvo/app/routines.h"
#include "xbase/error.h"
#include "xbase/journal/recovery.h"

namespace kvo {

namespace {

namespace fs = std::filesystem;

// Layout used only when the file is created: a four-character kind, ten-character source and
// destination, two dates and two helper texts.
const std::vector<xbase::FieldSpec>& conversionFields() {
    static const std::vector<xbase::FieldSpec> fields = {
        {"KVOCTRL", 'C', 4, 0}, {"KVOSOUR", 'C', 10, 0}, {"KVODEST", 'C', 10, 0},
        {"KVODATU", 'D', 8, 0}, {"KVOPOM1", 'C', 20, 0}, {"KVOSYSD", 'D', 8, 0},
        {"KVOSYST", 'C', 8, 0},
    };
    return fields;
}

// Shared by every open in this file; the lock family follows the index kind.
xbase::DbfOptions optionsFor(IndexKind kind, xbase::OpenMode mode, xbase::FileSystem& fs) {
    xbase::DbfOptions options;
    options.indexCachePages = kIndexCachePages;
    options.codePage = xbase::CodePage::Cp1250;
    options.mode = mode;
    options.fileSystem = &fs;
    options.family = kind == IndexKind::Cdx ? xbase::LockFamily::Cdx : xbase::LockFamily::Nsx;
    return options;
}

// Pads by bytes and never cuts longer text.
std::string padRight(std::string_view text, std::size_t width, char fill) {
    std::string out(text);
    if (out.size() < width)
        out.append(width - out.size(), fill);
    return out;
}

}  // namespace

ConversionTable::ConversionTable(xbase::FileSystem& fs) : fs_(fs) {}

ConversionTable::~ConversionTable() = default;

bool ConversionTable::open(const fs::path& companyDir, IndexKind kind) {
    // Any earlier handle is dropped first, so open can be called again on the same object.
    close();
    const fs::path dbf = companyDir / std::string(kConversionTableFile);
    const fs::path index = companyDir / ("kvokonv" + indexExtension(kind));
    const auto existing = fs_.find(dbf);
    // Remembered before the file is created below, so the return value tells the caller whether
    // this call created it.
    const bool created = !existing.has_value();
    // A transaction a stopped run left over covers the index too: it goes back before the
    // index is deleted, or it could not be rolled back at all.
    if (existing)
        xbase::recoverJournals(fs_, *existing);
    if (const auto old = fs_.find(index)) {
        // Exclusive use before the index goes: when another program holds the table, its
        // error ends the step here and the index stays. (The rebuild below opens the table
        // exclusively again; the index is deleted first because it may be damaged.)
        std::unique_ptr<xbase::File> hold;
        // With no table file there is nothing to hold, and the index is removed directly; the hold
        // ends with this block.
        if (existing)
            hold = fs_.open(*existing, xbase::OpenMode::Exclusive);
        fs_.remove(*old);
    }
    if (created) {
        xbase::DbfTable::create(dbf, conversionFields(),
                                optionsFor(kind, xbase::OpenMode::Exclusive, fs_));
    }
    {
        // The index was deleted above; the table may still say it has one.
        xbase::IndexedTableOptions rebuild;
        // Lets the table open although the structural index it may name was just deleted.
        rebuild.allowMissingStructural = true;
        auto exclusive = xbase::IndexedTable::open(
            dbf, optionsFor(kind, xbase::OpenMode::Exclusive, fs_), rebuild);
        // Packing removes deleted records before the tags are built; a new file has none.
        if (!created)
            exclusive->pack();
        // The first tag, KVOCTRL+KVOSOUR, is the order 1 that find, deleteKind and the editor
        // select.
        exclusive->createTag(index, "KVOCTRL", "KVOCTRL+KVOSOUR");
        exclusive->createTag(index, "KVOCTRL2", "KVOCTRL");
        exclusive->createTag(index, "KVODEST", "KVODEST");
    }
    // The exclusive handle ended with the block above, so this read-write open is not refused by
    // it.
    table_ = xbase::IndexedTable::open(dbf, optionsFor(kind, xbase::OpenMode::ReadWrite, fs_));
    table_->openIndex(index);
    table_->setOrder(std::size_t{1});
    table_->table().goTop();
    return created;
}

bool ConversionTable::openAndLoadCaches(const fs::path& companyDir, IndexKind kind,
                                        ConversionCaches& caches) {
    const bool created = open(companyDir, kind);
    loadCaches(caches);
    // The table is left closed; only the caches keep the rows.
    close();
    return created;
}

void ConversionTable::close() {
    table_.reset();
}

void ConversionTable::loadCaches(ConversionCaches& caches) {
    // Emptied first, so a reload replaces rows instead of adding duplicates.
    caches.clear();
    xbase::DbfTable& t = table_->table();
    const int ctrl = t.fieldPos("KVOSOUR");
    const int dest = t.fieldPos("KVODEST");
    const int pom1 = t.fieldPos("KVOPOM1");
    // The scope works on the order set in open, where the kind is the key's leading part.
    const auto walk = [&](std::string_view kind, auto&& row) {
        t.setScope(kind, kind);
        for (t.goTop(); !t.eof(); t.next())
            row(t.getText(ctrl), t.getText(dest));
    };
    walk("VPRO", [&](const std::string& source, const std::string& target) {
        caches.vprokonv.append({source, target});
    });
    walk("VPRZ", [&](const std::string& source, const std::string& target) {
        // A VPRZ source packs the id, zr and type: "*Z01" gives id " " ("*" read as blank), zr "Z"
        // and type "01".
        std::string id = source.substr(0, 1);
        if (id == "*")
            id = " ";
        const std::string zr = source.size() > 1 ? source.substr(1, 1) : std::string();
        const std::string iz = source.size() > 2 ? source.substr(2) : std::string();
        caches.vprokonv_z.append({id, zr, iz, target});
    });
    walk("VDOK", [&](const std::string& source, const std::string& target) {
        // The transfer switch is on unless KVOPOM1 holds "*"; storeCaches writes "*" back for a
        // switch that is off.
        caches.vdokkonv.append({source, target, t.getText(pom1) != "*"});
    });
    t.clearScope();
    t.goTop();
}

std::optional<std::string> ConversionTable::find(std::string_view kind, std::string_view source) {
    xbase::DbfTable& t = table_->table();
    table_->setOrder(std::size_t{1});
    // The kind is padded to four characters to line up with KVOCTRL in the key, e.g. "VPR" becomes
    // "VPR " followed by the source.
    if (!t.seek(padRight(kind, 4, ' ') + std::string(source)))
        return std::nullopt;
    return t.getText(t.fieldPos("KVODEST"));
}

void ConversionTable::append(std::string_view kind, std::string_view source, std::string_view dest,
                             xbase::Date date, std::string_view pom1) {
    xbase::DbfTable& t = table_->table();
    t.append();
    t.setText(t.fieldPos("KVOCTRL"), kind);
    t.setText(t.fieldPos("KVOSOUR"), source);
    t.setText(t.fieldPos("KVODEST"), dest);
    t.setDate(t.fieldPos("KVODATU"), date);
    t.setText(t.fieldPos("KVOPOM1"), pom1);
    t.setDate(t.fieldPos("KVOSYSD"), xbase::Date::today());
    t.setText(t.fieldPos("KVOSYST"), trenutnicas());
    t.commit();
}

// Writes one field of the record the table stands on, with the given stamp date and time, then
// commits.
void ConversionTable::rewriteCurrent(std::string_view field, std::string_view value,
                                     xbase::Date day, std::string_view time) {
    xbase::DbfTable& t = table_->table();
    t.setText(t.fieldPos(field), value);
    t.setDate(t.fieldPos("KVOSYSD"), day);
    t.setText(t.fieldPos("KVOSYST"), time);
    t.commit();
}

void ConversionTable::addDocument(std::string_view kind, std::string_view source,
                                  std::string_view dest, xbase::Date documentDate) {
    append(kind, source, dest, documentDate, "");
}

void ConversionTable::addCode(std::string_view kind, std::string_view source,
                              std::string_view dest) {
    append(kind, source, dest, xbase::Date::today(), "");
}

void ConversionTable::storeTransactionTypes(
    const std::vector<std::pair<std::string, std::string>>& pairs, ConversionCaches& caches) {
    const xbase::Date today = xbase::Date::today();
    // All VPRO pairs are replaced, then the caches are reloaded so lookups match the table.
    deleteKind("VPRO");
    for (const auto& [client, service] : pairs)
        append("VPRO", client, service, today, "");
    loadCaches(caches);
}

// A record carrying only its kind, with every other field left as appended.
void ConversionTable::addMarker(std::string_view kind) {
    xbase::DbfTable& t = table_->table();
    t.append();
    t.setText(t.fieldPos("KVOCTRL"), kind);
    t.commit();
}

void ConversionTable::deleteKind(std::string_view kind) {
    xbase::DbfTable& t = table_->table();
    table_->setOrder(std::size_t{1});
    t.setScope(kind, kind);
    // Goes back to the top after each deletion instead of calling next(); the loop ends once the
    // scoped view is empty.
    for (t.goTop(); !t.eof(); t.goTop()) {
        t.deleteRecord();
        t.commit();
    }
    t.clearScope();
}

void ConversionTable::storeCaches(const ConversionCaches& caches) {
    const xbase::Date today = xbase::Date::today();
    deleteKind("VPRO");
    for (const auto row : caches.vprokonv.rows()) {
        append("VPRO", caches.vprokonv.text(row, 0), caches.vprokonv.text(row, 1), today, "");
    }
    deleteKind("VPRZ");
    for (const auto row : caches.vprokonv_z.rows()) {
        const auto& c = caches.vprokonv_z;
        // A blank id is written as "*" and a blank zr as "Z", so the type always starts at the
        // third character. Id " ", zr "" and type "01" give "*Z01".
        const std::string id = padRight(trimRight(c.text(row, 0)), 1, '*');
        const std::string zr = padRight(trimRight(c.text(row, 1)), 1, 'Z');
        append("VPRZ", id + zr + c.text(row, 2), c.text(row, 3), today, "");
    }
    deleteKind("VDOK");
    for (const auto row : caches.vdokkonv.rows()) {
        const auto& c = caches.vdokkonv;
        append("VDOK", c.text(row, 0), c.text(row, 1), today, c.logical(row, 2) ? "" : "*");
    }
    // Each deleteKind cleared its scope, so the table is left unscoped and at the top.
    table_->table().goTop();
}

}  // namespace kvo
