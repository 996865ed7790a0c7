/*
 * Opens, holds and closes the company's book tables as one set for an import run. The kBooks array
 * maps each BookTable to its code and file name. openBook finds the table's folder, opens the file
 * through openBookTable with the suite index, stores it in the table's slot and reports it to the
 * observer. openAllTables needs setCompany first. It opens POPA, PERS, MATE and VSTR, then the
 * conversion table with its caches, then the rest, and only then reads the organisation variant,
 * removes blank partners and repairs full-text counts. transactionMembers and closeAllTables act
 * on whichever slots are filled at the time.
 */
#include "kvo/store/data_module.h"

#include "kvo/app/routines.h"
#include "xbase/error.h"

namespace kvo {

namespace {

namespace fs = std::filesystem;

// One row of kBooks: the table's code and the file name looked up on disk, which for VSTR is in
// lower case.
struct BookDef {
    std::string_view code;
    std::string_view file;
};

// Indexed through slot() by BookTable's numeric value, so the rows must stay in the enum's order;
// for example BookTable::Popa is 1 and picks {"POPA", "POPA.DBF"}.
constexpr std::array<BookDef, kBookTableCount> kBooks = {{
    {"PERS", "PERS.DBF"},
    {"POPA", "POPA.DBF"},
    {"RACN", "RACN.DBF"},
    {"RACP", "RACP.DBF"},
    {"PRAC", "PRAC.DBF"},
    {"PRAP", "PRAP.DBF"},
    {"TRCA", "TRCA.DBF"},
    {"STRO", "STRO.DBF"},
    {"PTNL", "PTNL.DBF"},
    {"KNZR", "KNZR.DBF"},
    {"PTXT", "PTXT.DBF"},
    {"MATE", "MATE.DBF"},
    {"ORGE", "ORGE.DBF"},
    {"VSTR", "vstr.dbf"},
}};

std::size_t slot(BookTable t) {
    return static_cast<std::size_t>(t);
}

// Lowers ASCII A–Z only; every other byte, code-page letters included, passes unchanged.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return out;
}

}  // namespace

std::string_view bookTableCode(BookTable table) {
    return kBooks[slot(table)].code;
}

// For example BookTable::Racn gives "racnindx"; callers append the extension of the index kind.
std::string bookIndexName(BookTable table) {
    return lower(bookTableCode(table)) + "indx";
}

std::unique_ptr<xbase::IndexedTable> openBookTable(xbase::FileSystem& fs, const fs::path& dbf,
                                                   const std::string& indexName, IndexKind kind) {
    xbase::DbfOptions options;
    options.indexCachePages = kIndexCachePages;
    options.codePage = xbase::CodePage::Cp852;
    options.mode = xbase::OpenMode::ReadWrite;
    options.fileSystem = &fs;
    options.family = kind == IndexKind::Cdx ? xbase::LockFamily::Cdx : xbase::LockFamily::Nsx;
    auto table = xbase::IndexedTable::open(dbf, options);
    // With the indexes that opened with the table closed, the suite index is the only one left, so
    // order 1 means its first tag.
    table->closeIndexes();
    table->openIndex(dbf.parent_path() / (indexName + indexExtension(kind)));
    table->setOrder(std::size_t{1});
    table->table().goTop();
    return table;
}

DataModule::DataModule(xbase::FileSystem& fs) : fs_(fs), conversion_(fs) {}

DataModule::~DataModule() = default;

void DataModule::setCompany(fs::path dataRoot, fs::path companyDir, IndexKind kind) {
    dataRoot_ = std::move(dataRoot);
    companyDir_ = std::move(companyDir);
    kind_ = kind;
}

fs::path DataModule::folderOf(BookTable table) const {
    const std::string_view file = kBooks[slot(table)].file;
    // Only these three may come from the data root; every other table is taken from the company
    // folder whether or not its file is there.
    const bool rootFallback =
        table == BookTable::Popa || table == BookTable::Vstr || table == BookTable::Orge;
    // Only the company folder is checked; the data root is returned without looking for the file
    // there.
    if (rootFallback && !fs_.find(companyDir_ / std::string(file)))
        return dataRoot_;
    return companyDir_;
}

bool DataModule::isOpen(BookTable table) const {
    return tables_[slot(table)] != nullptr;
}

xbase::IndexedTable& DataModule::table(BookTable table) {
    // An unopened slot throws with the table's file name instead of dereferencing null.
    if (!tables_[slot(table)]) {
        throw xbase::Error(std::string(kBooks[slot(table)].file), "table is not open");
    }
    return *tables_[slot(table)];
}

xbase::IndexedTable& DataModule::openBook(BookTable table) {
    auto& entry = tables_[slot(table)];
    // The old handle is released before the new open, so a table is never open twice here;
    // readOrgVariant and getfirmadata reopen ORGE and PERS this way.
    entry.reset();
    const fs::path folder = folderOf(table);
    entry = openBookTable(fs_, folder / std::string(kBooks[slot(table)].file), bookIndexName(table),
                          kind_);
    // The observer hears of the table before the caller receives it, so no write through it comes
    // first.
    if (observer_) {
        observer_->tableOpened(kBooks[slot(table)].code,
                               folder / (bookIndexName(table) + indexExtension(kind_)), *entry);
    }
    return *entry;
}

// Every table and index file is opened before the partner clean-up writes anything, so a
// missing or damaged file stops the opening with the books unchanged.
void DataModule::openAllTables() {
    openBook(BookTable::Popa);
    for (BookTable t : {BookTable::Pers, BookTable::Mate, BookTable::Vstr})
        openBook(t);
    // loadCaches requires the conversion table open, so the caches are filled right after open();
    // the observer only sees KVOKONV after that.
    conversion_.open(companyDir_, kind_);
    reloadCaches();
    if (observer_) {
        observer_->tableOpened("KVOKONV", companyDir_ / ("kvokonv" + indexExtension(kind_)),
                               conversion_.table());
    }
    for (BookTable t :
         {BookTable::Racn, BookTable::Racp, BookTable::Prac, BookTable::Prap, BookTable::Trca,
          BookTable::Stro, BookTable::Ptnl, BookTable::Knzr, BookTable::Ptxt}) {
        openBook(t);
    }
    // ORGE is opened inside readOrgVariant, still before cleanPartners deletes anything; the
    // full-text repair runs last, after the deletions.
    readOrgVariant();
    cleanPartners();
    syncFullTexts();
}

// Full-text files that a stopped run of an earlier version, or another program, left with more
// or fewer entries than their tables have records.
void DataModule::syncFullTexts() {
    if (isOpen(BookTable::Popa)) {
        syncFullText(fs_, table(BookTable::Popa).table(),
                     folderOf(BookTable::Popa) / "popaindx.hsx", partnerFullText);
    }
    if (isOpen(BookTable::Mate)) {
        syncFullText(fs_, table(BookTable::Mate).table(),
                     folderOf(BookTable::Mate) / "mateindx.hsx", materialFullText);
    }
}

// Partners whose code is blank are removed at every opening; codes up to "0000" stay but are
// hidden from the partner dialog and lookups by name.
void DataModule::cleanPartners() {
    xbase::IndexedTable& popa = table(BookTable::Popa);
    xbase::DbfTable& t = popa.table();
    const int code = t.fieldPos("POPACTRL");
    popa.setOrder(std::size_t{1});
    // The scope limits the walk to keys of four blanks; the trim test still checks each record's
    // code before deleting it.
    t.setScope("    ", "    ");
    t.goTop();
    while (!t.eof()) {
        if (trimBlanks(t.getText(code)).empty()) {
            t.deleteRecord();
            t.commit();
            // Each deletion is committed on its own, and the walk restarts from the top instead of
            // stepping on from the deleted record.
            t.goTop();
        } else {
            t.next();
        }
    }
    t.clearScope();
    t.goTop();
    // POPA is left on order 2 with a text comparison filter: "0000" and blank codes are hidden,
    // "0001" is shown.
    popa.setOrder(std::size_t{2});
    t.setFilter("POPACTRL>\"0000\"");
}

void DataModule::readOrgVariant() {
    // Four blanks remain when orge.dbf is missing, its "9999" row is absent, or the table has no
    // orgevari field.
    orgVariant_ = "    ";
    if (!fs_.find(folderOf(BookTable::Orge) / "orge.dbf"))
        return;
    xbase::IndexedTable& orge = openBook(BookTable::Orge);
    xbase::DbfTable& t = orge.table();
    const int vari = t.fieldPos("orgevari");
    if (t.seek("9999") && vari != 0)
        orgVariant_ = t.getPaddedText(vari);
}

// Slots are visited in BookTable order with the conversion table last; empty slots are skipped, so
// a partly opened set gives a partial list.
std::vector<xbase::Transactional*> DataModule::transactionMembers() {
    std::vector<xbase::Transactional*> members;
    for (auto& t : tables_) {
        if (t)
            members.push_back(t.get());
    }
    if (conversion_.isOpen())
        members.push_back(&conversion_.table());
    return members;
}

void DataModule::closeAllTables() {
    // Full-text files that joined transactions are closed before the tables they belong to.
    fullText_.closeAll();
    for (auto& t : tables_)
        t.reset();
    conversion_.close();
    // Emptied so that the next openAllTables starts from what the conversion table holds.
    caches_.clear();
}

void DataModule::reloadCaches() {
    conversion_.loadCaches(caches_);
}

// Gives an empty record when pers.dbf is missing or has no "9999" row; PERS is reopened through
// openBook, replacing any earlier handle and telling the observer again.
CompanyRecord DataModule::getfirmadata() {
    if (!fs_.find(companyDir_ / "pers.dbf"))
        return {};
    xbase::IndexedTable& pers = openBook(BookTable::Pers);
    if (!pers.table().seek("9999"))
        return {};
    return readCompanyRecord(pers.table());
}

}  // namespace kvo
