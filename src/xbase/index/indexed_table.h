#pragma once
// A DBF table together with its compound index files (CDX or NSX): what callers open when they
// navigate through tags and write records whose indexes must stay right.
//
// Kind: the table's DbfOptions::family decides (Cdx -> .CDX files, Nsx -> .NSX files). An index
// path without extension gets the kind's extension; a path ending in .cdx or .nsx opens a file
// of that kind whatever the family.
//
// Structural index: the file named after the table (<table>.CDX or <table>.NSX, the family's
// kind). It opens with the table when the header's structural flag (byte 28, bit 0x01) is set;
// creating a tag in it sets that flag. Further index files open by name.
//
// Orders are numbered across the visible open files: 0 is the natural order, then the tags of
// the first open file in its own tag order, then those of the next file, and so on. Tag names
// are matched case-blind. Every open index file listens to the table's writes; pack rebuilds
// them all.
//
// Putting indexes aside: closeIndexes() closes every non-structural file but keeps the
// structural one open as a HIDDEN listener, so that the table's own index never goes stale
// while a caller works through other index files. A hidden file is maintained on every write
// and rebuilt by pack, but its tags are not counted by orderCount/orderAt/orderPosition/
// setOrder and it is not in indexFiles(). openIndex() or createTag() on its name makes it
// visible again (its tags then come after those of the files already open).
// closeAllIndexes() closes everything, the hidden file included.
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
#include "xbase/index/expr_key_maker.h"
#include "xbase/index/index_file.h"
#include "xbase/io/utf8_path.h"

namespace xbase {

struct IndexedTableOptions {
    // A table whose header says it has a structural index normally fails to open when that file
    // is missing. With this set it opens without it (the flag stays; creating a tag in the
    // structural file makes the file again).
    bool allowMissingStructural = false;
};

class IndexedTable : private RecordSource, public Transactional {
  public:
    // Opens the table and, when its header flag says so, its structural index. Throws
    // xbase::Error as DbfTable::open does, when the structural index is damaged, or when it is
    // missing (unless `indexOptions` allows that).
    static std::unique_ptr<IndexedTable> open(const std::filesystem::path& path,
                                              const DbfOptions& options = {},
                                              const IndexedTableOptions& indexOptions = {});
    // Closes every index file (errors swallowed; call closeAllIndexes() first to see them).
    ~IndexedTable() override;

    DbfTable& table() { return *table_; }
    // The kind of index the table's family uses (structural file, paths without extension).
    IndexKind kind() const { return kind_; }
    // Where the structural index of this table is or would be (next to the table).
    std::filesystem::path structuralPath() const;

    // Opens an index file (found case-blind; a relative path is taken next to the table).
    // Opening a file that is already open does nothing; a hidden structural file becomes
    // visible. Throws xbase::Error when the file is missing, CorruptionError when damaged.
    // Returns the file.
    IndexFile& openIndex(const std::filesystem::path& path);
    // Where an index file of this name is (case-blind; relative to the table), or nothing.
    std::optional<std::filesystem::path> findIndexFile(const std::filesystem::path& path) const;
    // Closes every non-structural index file; an open structural file stays open as a hidden
    // listener (see above). The natural order becomes current. In exclusive use index pages are
    // written back here (and when the object goes).
    void closeIndexes();
    // Closes every index file, the structural one (visible or hidden) included.
    void closeAllIndexes();
    // The visible open index files, in order numbering order.
    const std::vector<std::unique_ptr<IndexFile>>& indexFiles() const { return files_; }
    // Whether the structural index is open but hidden by closeIndexes().
    bool structuralHidden() const { return hidden_ != nullptr; }

    // Number of tags of all visible open files.
    std::size_t orderCount() const;
    // REQUIRES: position <= orderCount(). Position 0 gives nullptr (natural order).
    Order* orderAt(std::size_t position);
    // Position of the tag named `name` (case-blind), 0 when no visible open file has it.
    std::size_t orderPosition(std::string_view name) const;
    // Makes an order current (table().setOrder); throws xbase::Error for a bad position/name.
    void setOrder(std::size_t position);
    void setOrder(std::string_view name);
    // Position of the current order, 0 for natural.
    std::size_t currentOrder() const;

    // Creates (or replaces) a tag in the index file `indexPath` (in shared use under the
    // whole-table lock: LockError while another user holds a record), creating the file when
    // it is missing and opening (or un-hiding) it when it is not open. A tag in the structural file
    // sets the table's structural flag. Returns the tag. The table stays on its record and the
    // current order stays current (a replaced current tag: the new one).
    Order& createTag(const std::filesystem::path& indexPath, std::string_view name,
                     std::string_view keyExpression, const ProgressFn& progress = {});
    Order& createTag(const std::filesystem::path& indexPath, const IndexTagSpec& spec,
                     const ProgressFn& progress = {});
    // Removes the tag `name` from the open index file `indexPath` (opening it when it is not
    // open), in shared use under the whole-table lock like createTag (LockError while another
    // user holds a record). Throws xbase::Error when the file has no such tag. A current order
    // on that tag gives way to the natural order; references to the tag become invalid.
    void deleteTag(const std::filesystem::path& indexPath, std::string_view name);
    // Packs the table (exclusive use); every open index file, hidden ones too, is rebuilt.
    void pack(const ProgressFn& progress = {});

    // ---- transactions (journal/transaction.h) ----------------------------------------------
    // Outside a transaction, createTag and pack run in one of their own, so a crash or a
    // progress callback that throws leaves the table and its indexes as they were.
    std::filesystem::path transactionPath() const override { return pathFromUtf8(table_->path()); }
    FileSystem& transactionFileSystem() override { return fs_; }
    Files transactionFiles() override;
    void flushForTransaction() override;
    // Index files created inside the transaction are closed; the others and the table are
    // read again; the current order stays when its tag is still there (else natural order).
    void reloadAfterRollback() override;
    void joinTransaction(Transaction* transaction) override;
    void lockForTransaction() override { table_->lockForTransaction(); }

  private:
    IndexedTable(std::unique_ptr<DbfTable> table, const DbfOptions& options);
    std::filesystem::path besideTable(const std::filesystem::path& path) const;
    IndexKind kindOf(const std::filesystem::path& path) const;
    // Whether `full` (a path as besideTable gives it) names the structural index.
    bool isStructural(const std::filesystem::path& full) const;
    std::unique_ptr<File> openFile(const std::filesystem::path& path, bool create);
    IndexFileOptions fileOptions() const;
    // The visible or hidden open file at `path`, or nullptr; a hidden one is made visible.
    IndexFile* findOpen(const std::filesystem::path& path);
    IndexFile& attach(std::unique_ptr<IndexFile> file, bool structural);
    void detach(IndexFile& file);

    // Throws xbase::Error when a transaction holds the table's files.
    void refuseInTransaction(const std::string& what) const;
    Order& createTagNow(const std::filesystem::path& indexPath, const IndexTagSpec& spec,
                        const ProgressFn& progress);
    void deleteTagNow(const std::filesystem::path& indexPath, std::string_view name);
    // Takes the whole-table lock for a change of a tag (LockError naming `what` when another
    // user holds a record); the returned guard releases it.
    struct WholeTableLock {
        DbfTable* table;
        ~WholeTableLock();
    };
    WholeTableLock lockWholeFor(const std::string& what);
    void packNow(const ProgressFn& progress);

    // RecordSource over the table, for builds.
    std::uint32_t recordCount() override;
    std::string_view record(std::uint32_t recno) override;
    RecordRun records(std::uint32_t first, std::uint32_t most) override;
    std::size_t recordLength() override;

    DbfOptions options_;
    IndexKind kind_;
    FileSystem& fs_;
    std::unique_ptr<DbfTable> table_;
    std::string run_;  // the records() of a build read last
    ExprKeyMakerFactory keys_;
    std::vector<std::unique_ptr<IndexFile>> files_;
    std::unique_ptr<IndexFile> hidden_;  // the structural file while put aside
    IndexFile* structural_ = nullptr;    // the open structural file, visible or hidden
    Transaction* transaction_ = nullptr;
    std::vector<const IndexFile*> createdInTransaction_;
};

}  // namespace xbase
