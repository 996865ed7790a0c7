#pragma once
// A DBF table together with its CDX index files: what callers open when they navigate through
// tags and write records whose indexes must stay right.
//
// The structural index (<table>.CDX, when the table header says it has one) opens with the
// table; further index files open by name. Orders are numbered across the open files: 0 is the
// natural order, then the tags of the first open file in creation order, then those of the next
// file, and so on. Tag names are matched case-blind. Every open index file listens to the
// table's writes; pack rebuilds them all.
//
// Owns the table and the index files; one owner, not thread-safe. Orders returned stay valid
// until their file is closed or the tag is re-created.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/dbf/dbf_table.h"
#include "xbase/index/cdx/cdx_file.h"
#include "xbase/index/expr_key_maker.h"

namespace xbase {

class IndexedTable : private RecordSource {
  public:
    // Opens the table and, for tables of the CDX family, its structural index. Throws xbase::Error
    // as DbfTable::open does, or when the structural index is damaged or missing.
    static std::unique_ptr<IndexedTable> open(const std::filesystem::path& path,
                                              const DbfOptions& options = {});
    ~IndexedTable() override;

    DbfTable& table() { return *table_; }

    // Opens an index file (found case-blind; a relative path is taken next to the table).
    // Opening a file that is already open does nothing. Returns the file.
    CdxFile& openIndex(const std::filesystem::path& path);
    // Where an index file of this name is (case-blind; relative to the table), or nothing.
    std::optional<std::filesystem::path> findIndexFile(const std::filesystem::path& path) const;
    // Closes every index file, the structural one included; the natural order becomes current.
    // In exclusive use index pages are written back here (and when the object goes).
    void closeIndexes();
    const std::vector<std::unique_ptr<CdxFile>>& indexFiles() const { return files_; }

    // Number of tags of all open files.
    std::size_t orderCount() const;
    // REQUIRES: position <= orderCount(). Position 0 gives nullptr (natural order).
    Order* orderAt(std::size_t position);
    // Position of the tag named `name` (case-blind), 0 when no open file has it.
    std::size_t orderPosition(std::string_view name) const;
    // Makes an order current (table().setOrder); throws xbase::Error for a bad position/name.
    void setOrder(std::size_t position);
    void setOrder(std::string_view name);
    // Position of the current order, 0 for natural.
    std::size_t currentOrder() const;

    // Creates (or replaces) an ascending tag without condition in the index file `indexPath`,
    // creating the file when it is missing and opening it when it is not open. Returns the tag.
    Order& createTag(const std::filesystem::path& indexPath, std::string_view name,
                     std::string_view keyExpression, const ProgressFn& progress = {});
    // Packs the table (exclusive use); every open index file is rebuilt.
    void pack(const ProgressFn& progress = {});

  private:
    explicit IndexedTable(std::unique_ptr<DbfTable> table, const DbfOptions& options);
    std::filesystem::path besideTable(const std::filesystem::path& path) const;
    std::unique_ptr<File> openFile(const std::filesystem::path& path, bool create);
    CdxFile* findOpen(const std::filesystem::path& path);
    CdxFile& attach(std::unique_ptr<CdxFile> file);

    // RecordSource over the table, for builds.
    std::uint32_t recordCount() override;
    std::string_view record(std::uint32_t recno) override;

    DbfOptions options_;
    FileSystem& fs_;
    std::unique_ptr<DbfTable> table_;
    ExprKeyMakerFactory keys_;
    std::vector<std::unique_ptr<CdxFile>> files_;
};

}  // namespace xbase
