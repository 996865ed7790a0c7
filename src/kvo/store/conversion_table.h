#pragma once
// The company's conversion table kvokonv.dbf: which client code or document number became which
// service code or number, per kind. Rebuilt (packed and re-indexed) at every opening, so deleted
// entries go away and the index is never stale. Windows-1250 text, no OEM translation.
//
// Tags of its own index file (kvokonv + the company's index extension): 1 KVOCTRL
// (KVOCTRL+KVOSOUR), 2 KVOCTRL2 (KVOCTRL), 3 KVODEST (KVODEST). Lookups seek order 1 with the kind
// and the source key; a seek matches a prefix, so callers that must not match a longer code
// append a blank.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kvo/app/environment.h"
#include "kvo/store/conversion_caches.h"
#include "xbase/date.h"
#include "xbase/file.h"
#include "xbase/index/indexed_table.h"

namespace kvo {

inline constexpr std::string_view kConversionTableFile = "kvokonv.dbf";

class ConversionTable {
  public:
    // `fs` must outlive this object.
    explicit ConversionTable(xbase::FileSystem& fs = xbase::FileSystem::native());
    ~ConversionTable();

    // Creates the table when the company has none, else packs it; (re)builds the three tags and
    // leaves it open shared on order 1. Returns true when the table was created.
    bool open(const std::filesystem::path& companyDir, IndexKind kind);
    // Opening at company choice: open(), then the three caches are filled from the type kinds
    // (left empty for a new table) and the table is closed.
    bool openAndLoadCaches(const std::filesystem::path& companyDir, IndexKind kind,
                           ConversionCaches& caches);
    // The three caches emptied and filled again from the VPRO, VPRZ and VDOK entries the table
    // holds now. Leaves the table unscoped at its top. REQUIRES: isOpen().
    void loadCaches(ConversionCaches& caches);
    void close();
    bool isOpen() const { return table_ != nullptr; }
    // REQUIRES: isOpen().
    xbase::IndexedTable& table() { return *table_; }

    // The destination (trimmed) of the entry kind + source, nothing when there is none.
    std::optional<std::string> find(std::string_view kind, std::string_view source);
    // Writes an entry for a document carried over: KVODATU the document's date.
    void addDocument(std::string_view kind, std::string_view source, std::string_view dest,
                     xbase::Date documentDate);
    // Writes an entry for a code matched or created: KVODATU today.
    void addCode(std::string_view kind, std::string_view source, std::string_view dest);
    // "Zapiši" of the transaction-type window: every VPRO entry replaced by `pairs` (client type,
    // service type), and the caches loaded again from the table.
    void storeTransactionTypes(const std::vector<std::pair<std::string, std::string>>& pairs,
                               ConversionCaches& caches);
    // Rewrites `field` (KVOSOUR or KVODEST) of the entry the table stands on, with `day` and
    // `time` as its time of writing, and commits the record.
    void rewriteCurrent(std::string_view field, std::string_view value, xbase::Date day,
                        std::string_view time);
    // Writes an entry of `kind` alone (a mark such as "SERV": the clean-up was done).
    void addMarker(std::string_view kind);
    // Replaces the VPRO, VPRZ and VDOK entries with the rows of the caches.
    void storeCaches(const ConversionCaches& caches);

  private:
    void append(std::string_view kind, std::string_view source, std::string_view dest,
                xbase::Date date, std::string_view pom1);
    void deleteKind(std::string_view kind);

    xbase::FileSystem& fs_;
    std::unique_ptr<xbase::IndexedTable> table_;
};

}  // namespace kvo
