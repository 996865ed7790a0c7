#pragma once
// The data module: every table of the chosen company's books that the run writes into, opened
// and closed as a set, the conversion table with its caches, and the company record.
//
// Destination tables open shared with OEM translation (CP852) in the company's index kind;
// each gets the suite's own index file (<code>indx + extension) and order 1. POPA, VSTR and ORGE
// come from the data root when the company folder lacks them.
//
// One owner; lives as long as the session. Engine failures throw xbase::Error.

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kvo/app/environment.h"
#include "kvo/store/company_record.h"
#include "kvo/store/conversion_caches.h"
#include "kvo/store/conversion_table.h"
#include "kvo/store/full_text.h"
#include "xbase/index/indexed_table.h"

namespace kvo {

enum class BookTable {
    Pers,
    Popa,
    Racn,
    Racp,
    Prac,
    Prap,
    Trca,
    Stro,
    Ptnl,
    Knzr,
    Ptxt,
    Mate,
    Orge,
    Vstr
};
inline constexpr std::size_t kBookTableCount = 14;

// The table's code ("PERS") and its suite index file name ("persindx").
std::string_view bookTableCode(BookTable table);
std::string bookIndexName(BookTable table);

// Told about every table of the books as soon as the data module opened it, before anything
// is written through it (the run record listens to the writes from there on).
class BookTableObserver {
  public:
    virtual ~BookTableObserver() = default;
    // `code` is the table's code ("RACN", "KVOKONV" for the conversion table), `index` the index
    // file the table was given.
    virtual void tableOpened(std::string_view code, const std::filesystem::path& index,
                             xbase::IndexedTable& table) = 0;
};

class DataModule {
  public:
    explicit DataModule(xbase::FileSystem& fs = xbase::FileSystem::native());
    ~DataModule();

    // Where the next opening looks: the data root (with its separator), the company folder and
    // the company's index kind.
    void setCompany(std::filesystem::path dataRoot, std::filesystem::path companyDir,
                    IndexKind kind);
    const std::filesystem::path& companyDir() const { return companyDir_; }
    IndexKind indexKind() const { return kind_; }

    // `TDM.OpenAllTables`: opens the destination set, removes partners whose code is blank,
    // leaves POPA on order 2 with codes up to "0000" hidden, rebuilds and opens the conversion
    // table and fills the conversion caches from it, and reads the organisation variant. A run
    // thus starts from the conversions the table holds, whatever an earlier run or window
    // did to the caches (a run that stopped empties them when it closes the tables).
    void openAllTables();
    // `TDM.CloseAllTables`: closes every table and empties the conversion caches.
    void closeAllTables();
    // The conversion caches filled again from the open conversion table, after its type
    // entries were changed. REQUIRES: conversion().isOpen().
    void reloadCaches();

    // `TDM.getfirmadata`: the company record from PERS "9999" (empty when the company has no
    // PERS table or no such row). PERS stays open on order 1.
    CompanyRecord getfirmadata();

    bool isOpen(BookTable table) const;
    // REQUIRES: isOpen(table).
    xbase::IndexedTable& table(BookTable table);
    // The folder a table is taken from (company folder, or the data root for POPA/VSTR/ORGE
    // when the company has none).
    std::filesystem::path folderOf(BookTable table) const;

    // Every open table of the set and the conversion table: what one import transaction spans.
    std::vector<xbase::Transactional*> transactionMembers();

    // Tables opened from now on are shown to `observer` (nullptr: to nobody). It must outlive
    // the tables it saw, or be taken away before they close.
    void setObserver(BookTableObserver* observer) { observer_ = observer; }

    // The full-text files of POPA and MATE, changed with their records (full_text.h).
    FullTextFiles& fullText() { return fullText_; }

    ConversionTable& conversion() { return conversion_; }
    ConversionCaches& caches() { return caches_; }
    // Four characters: ORGE "9999"'s ORGEVARI, or four blanks.
    const std::string& orgVariant() const { return orgVariant_; }

  private:
    xbase::IndexedTable& openBook(BookTable table);
    void cleanPartners();
    void readOrgVariant();
    void syncFullTexts();

    xbase::FileSystem& fs_;
    std::filesystem::path dataRoot_;
    std::filesystem::path companyDir_;
    IndexKind kind_ = IndexKind::Cdx;
    std::array<std::unique_ptr<xbase::IndexedTable>, kBookTableCount> tables_;
    ConversionTable conversion_;
    FullTextFiles fullText_{fs_};
    ConversionCaches caches_;
    std::string orgVariant_ = "    ";
    BookTableObserver* observer_ = nullptr;
};

// Opens a table of the books: shared, OEM translation, the company's index kind. The table's
// own structural index is put aside and `indexName` + extension opened in its place, order 1.
std::unique_ptr<xbase::IndexedTable> openBookTable(xbase::FileSystem& fs,
                                                   const std::filesystem::path& dbf,
                                                   const std::string& indexName, IndexKind kind);

}  // namespace kvo
