#pragma once
// One open DBF table: records, fields, memo texts, navigation in natural order or through an
// index Order, and writes that keep the header, the memo file and every listening index right.
//
// Text crosses this interface as UTF-8; the table converts at the field boundary to and from
// its code page (CP852 for tables with OEM translation, Windows-1250 otherwise).
//
// Cursor model (xBase): the table is always on one record, or at the end (eof(): record number
// recordCount() + 1, all fields blank). Navigation skips deleted records (unless shown), records
// the filter rejects and keys outside the scope; go() reaches any record. Moving while a record
// is being edited posts it first.
//
// Writes: edit() (implicit on the first field write) locks the record in shared use and
// re-reads it; post() writes the record and tells the listeners; commit() posts, writes
// buffered appends and the header, and releases the record lock. append() makes a new blank
// record current; its keys reach the listeners only when it is posted.
//
// Not thread-safe; one owner. The Order and listeners given must outlive their use here.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xbase/codepage/codepage.h"
#include "xbase/date.h"
#include "xbase/dbf/dbf_header.h"
#include "xbase/dbf/field_lookup.h"
#include "xbase/dbf/record_cipher.h"
#include "xbase/file.h"
#include "xbase/io/utf8_path.h"
#include "xbase/journal/transactional.h"
#include "xbase/lock/lock_policy.h"
#include "xbase/lock/table_locks.h"
#include "xbase/memo/memo_file.h"
#include "xbase/order.h"
#include "xbase/record_view.h"

namespace xbase {

struct DbfOptions {
    CodePage codePage = CodePage::Cp852;  // Cp852: OEM translation on
    OpenMode mode = OpenMode::ReadWrite;  // shared; Exclusive for pack and fast appends
    FileSystem* fileSystem = nullptr;     // nullptr: FileSystem::native()
    LockFamily family = LockFamily::Cdx;  // the lock scheme and, for new tables, the memo kind
    LockPolicy lockPolicy{};
    // The password of an encrypted table (version byte low nibble 6): records are deciphered
    // as they are read and enciphered as they are written. Ignored for plain tables. An
    // encrypted table opened without one fails to open; a wrong one reads as other bytes.
    std::string password;
    // Decoded pages each index tag keeps between operations; 0: every page read stays
    // decoded (fastest for repeated seeks). A long import over large books sets a limit so
    // that its memory stays flat.
    std::size_t indexCachePages = 0;
};

class DbfTable final : public FieldLayout, public RecordView, public Transactional {
  public:
    // Opens an existing table (found case-blind) and its memo file. Throws xbase::Error naming
    // the file when it is missing, in exclusive use elsewhere, damaged (CorruptionError) or
    // encrypted and no password was given.
    static std::unique_ptr<DbfTable> open(const std::filesystem::path& path,
                                          const DbfOptions& options = {});
    // Creates a table (and its memo file when there are memo fields) under exactly this name,
    // then opens it. Cdx family: FoxPro kind (FPT memo); Nsx: SIx kind (SMT memo).
    static std::unique_ptr<DbfTable> create(const std::filesystem::path& path,
                                            const std::vector<FieldSpec>& fields,
                                            const DbfOptions& options = {});
    // Creates an empty table with this table's fields (and memo kind) under `path`. Throws for
    // tables with field types create() does not make (VFP B, Y, T, G ...).
    void copyStructure(const std::filesystem::path& path) const;

    ~DbfTable() override;  // closes; errors are swallowed, call close() to see them
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    // Posts a pending change, writes buffered appends and the header, releases locks, closes
    // the files. Further use of the table throws.
    void close();
    bool isOpen() const { return file_ != nullptr; }

    // ---- structure -------------------------------------------------------------------------
    const std::string& path() const { return path_; }
    const DbfHeader& header() const { return header_; }
    const std::vector<FieldInfo>& fields() const override { return header_.fields; }
    std::string alias() const override { return alias_; }
    CodePage codePage() const override { return options_.codePage; }
    OpenMode mode() const { return options_.mode; }
    MemoFile* memoFile() { return memo_.get(); }

    int fieldCount() const { return static_cast<int>(header_.fields.size()); }
    // 1-based position of the field (case-blind name), 0 when there is none.
    int fieldPos(std::string_view name) const;
    // REQUIRES for these and every field access by position: 1 <= field <= fieldCount()
    // (throws xbase::Error otherwise).
    const std::string& fieldName(int field) const { return info(field).name; }
    char fieldType(int field) const { return info(field).type; }
    int fieldWidth(int field) const { return info(field).length; }
    int fieldDecimals(int field) const { return info(field).decimals; }

    // ---- navigation ------------------------------------------------------------------------
    // nullptr: natural (record number) order. The cursor stays where it is.
    void setOrder(Order* order);
    Order* order() const { return order_; }

    void goTop();
    void goBottom();
    // Moves n visible records forward (n > 0) or back; skip(0) re-reads the current record.
    // Past the last: eof(); before the first: bof() and on the first visible record.
    void skip(std::int64_t n = 1);
    void next() { skip(1); }
    void prev() { skip(-1); }
    // Any record by number, visible or not; out of range gives eof().
    void go(std::uint32_t recno);
    std::uint32_t recno() const { return recno_; }
    // Records in the file: the larger of the header's count and what the file size holds
    // (re-read from the file in shared use).
    std::uint32_t recordCount();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }

    void setShowDeleted(bool show) { showDeleted_ = show; }
    bool showDeleted() const { return showDeleted_; }

    // An xBase condition over the fields; a blank text clears it. A text that does not compile
    // to a logical expression throws xbase::Error with the message "Invalid Query Expression".
    void setFilter(std::string_view expression);
    const std::string& filter() const { return filterText_; }

    // Limits the order to keys whose first bytes lie between the prefixes `low` and `high`
    // (UTF-8 text, converted to the code page; meant for orders with character keys). An empty low
    // starts at the first key, an empty high runs to the last; two empty texts, or one blank as
    // both, clear the scope.
    void setScope(std::string_view low, std::string_view high);
    void clearScope();

    // Seeks in the current order (REQUIRES an order). True when a visible key starts with the
    // text (equals the number or date), the cursor on the first such record. On a miss the
    // cursor goes to eof(), or with `soft` to the next greater key when there is one.
    bool seek(std::string_view text, bool soft = false);
    bool seek(double number, bool soft = false);
    bool seek(Date date, bool soft = false);
    bool found() const { return found_; }

    // Reads records `first`.. (at most `most` of them, as many as exist) end to end into
    // `buffer`, as they are stored, deciphered; for reading a whole table in large runs. The
    // cursor stays; a change being edited is posted first. Returns how many were read (0 when
    // `first` is beyond the last record).
    std::uint32_t readRecords(std::uint32_t first, std::uint32_t most, std::string& buffer);

    // ---- reading the current record ----------------------------------------------------------
    // deleted() (from RecordView): the current record carries the deletion mark.
    // Text of C, N, F, D and L fields as stored, without trailing blanks (leading kept);
    // memo fields give their text.
    std::string getText(int field) const;
    // The same, filled with blanks to the field width (memo fields: their text as is).
    std::string getPaddedText(int field) const;
    // N, F, I, B, Y fields. Blanks and overflow asterisks read as 0.
    double getNumber(int field) const;
    std::int64_t getInteger(int field) const;
    // D fields (invalid or blank: the empty date) and T fields (the day).
    Date getDate(int field) const;
    bool getLogical(int field) const;
    std::string getMemo(int field) const;
    // The field's stored bytes, untranslated.
    std::string_view getRaw(int field) const;

    // RecordView over the current record (for expressions and index code).
    std::string_view recordBytes() const override { return record_; }
    std::string memoText(int fieldIndex) const override;
    std::uint32_t recordNumber() const override { return recno_; }
    const RecordView& currentRecord() const { return *this; }

    // ---- writing ---------------------------------------------------------------------------
    // Starts changing the current record; in shared use locks it (waiting per the lock policy
    // while another user holds it, then LockError) and re-reads it. Throws at eof() and on tables
    // opened read-only.
    void edit();
    // Field writes start edit() when needed. Text is cut to the field width; a number that
    // does not fit is stored as asterisks and then throws xbase::Error. Writing a field of a
    // type this engine does not write (B, Y, T, G, ...) throws.
    void setText(int field, std::string_view text);
    void setNumber(int field, double value);
    void setInteger(int field, std::int64_t value);
    void setDate(int field, Date value);
    void setLogical(int field, bool value);
    // Memo text is written to the memo file at once; the record keeps the new reference.
    void setMemo(int field, std::string_view text);
    // Stores bytes as the file holds them (the code page's own bytes, cut or blank-padded to
    // the field width), for copying a field between tables of one format. Not for memo fields.
    void setRaw(int field, std::string_view bytes);

    // Writes the current record if it changed (or is new) and tells the listeners.
    void post();
    // post(), then buffered appends and the header reach the file; the record lock goes.
    void commit();
    // A new blank record at the end becomes current. Shared: under the append lock the record
    // and the header's count are written at once and the record stays locked until commit.
    void append();
    void appendBlank() { append(); }
    // Marks / unmarks the current record as deleted and posts it.
    void deleteRecord();
    void recall();
    // Removes deleted records (exclusive use only), then RecordWriteListener::tablePacked.
    // The cursor goes to the top.
    void pack(const ProgressFn& progress = {});

    // Sets the header's structural-index flag (byte 28, bit 0x01) when it is not set, writing
    // only that byte: the index code calls it when it creates the first tag of the file named
    // after the table. Throws xbase::Error on tables opened read-only. Lock placement keeps
    // following the flag as it was at opening until the table is opened again.
    void markStructuralIndex();

    // The whole-table lock in shared use, one try; true at once in exclusive use. Other users'
    // record locks keep it away, and it keeps theirs away until unlockWhole().
    bool tryLockWhole();
    void unlockWhole();

    void addListener(RecordWriteListener* listener);
    void removeListener(RecordWriteListener* listener);

    // ---- transactions (journal/transaction.h) ----------------------------------------------
    std::filesystem::path transactionPath() const override { return pathFromUtf8(path_); }
    FileSystem& transactionFileSystem() override { return fs_; }
    Files transactionFiles() override;
    // Posts a pending change and writes buffered appends and the header; locks stay.
    void flushForTransaction() override;
    // Re-reads the header and the current record; a change being edited is dropped.
    void reloadAfterRollback() override;
    void joinTransaction(Transaction* transaction) override {
        transaction_ = transaction;
        appendedInTransaction_ = 0;
    }
    // In shared use takes the header lock, which then stays until the transaction ends, so that
    // every writer takes the table's locks in one order (header, records, index files).
    void lockForTransaction() override;
    // The transaction the table belongs to now, or nullptr.
    Transaction* transaction() const { return transaction_; }

  private:
    enum class State { Browse, Edit, Append };

    DbfTable(std::unique_ptr<File> file, const DbfOptions& options, FileSystem& fs);
    void attachMemo();
    const FieldInfo& info(int field) const {
        if (field < 1 || field > static_cast<int>(header_.fields.size()))
            noSuchField(field);
        return header_.fields[static_cast<std::size_t>(field - 1)];
    }
    [[noreturn]] void noSuchField(int field) const;
    void checkOpen() const;
    void checkWritable() const;

    // records and files (dbf_table.cpp)
    std::string blankRecord() const;
    std::uint64_t recordOffset(std::uint32_t recno) const;
    void refreshCount();
    void readRecord(std::uint32_t recno, bool backward);
    void writeRecordBytes(std::uint32_t recno, const std::string& bytes);
    void flushAppends();
    std::uint32_t lastRecordNumber();
    void writeHeader();
    void readHeader();
    void dropCache();

    // navigation (dbf_navigation.cpp)
    bool visible() const;
    bool loadVisible(std::uint32_t recno, bool backward);
    void setEof();
    void naturalScan(std::uint32_t from, int step);
    std::optional<KeyEntry> scopeFirst();
    std::optional<KeyEntry> scopeLast();
    bool inScope(const std::string& key) const;
    bool walkOrder(std::optional<KeyEntry> entry, bool forward);
    void positionOnRecord();
    bool seekKey(const std::string& prefix, bool soft);

    // writing (dbf_write.cpp)
    void releaseRecordLock();
    // The writable bytes of a field of the current record; starts edit() when needed.
    char* fieldBytes(const FieldInfo& f, char type) {
        if (f.type != type && !(type == 'N' && f.type == 'F'))
            wrongType(f, type);
        if (state_ == State::Browse)
            edit();
        return record_.data() + f.offset;
    }
    [[noreturn]] void wrongType(const FieldInfo& f, char type) const;
    void storeText(const FieldInfo& f, std::string_view bytes);
    // A plain record as the file holds it (enciphered in an encrypted table).
    std::string storedForm(const std::string& record) const;
    // A record read from the file, made plain in place.
    void makePlain(std::string& record) const {
        if (cipher_)
            cipher_->decode(record);
    }

    FileSystem& fs_;
    DbfOptions options_;
    std::string path_;
    std::string alias_;
    std::unique_ptr<File> file_;
    std::unique_ptr<MemoFile> memo_;
    std::unique_ptr<TableLocks> locks_;
    DbfHeader header_;
    // Field numbers by upper-case name, made again whenever the header is read: importers look
    // fields up by name for every record they copy.
    FieldLookup fieldNumbers_;
    bool writable_ = true;  // false when fields of unwritable types are present
    bool autoIncrement_ = false;
    std::uint32_t count_ = 0;
    std::optional<RecordCipher> cipher_;  // encrypted tables only; the cache holds file bytes

    // cursor
    std::uint32_t recno_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    bool found_ = false;
    Order* order_ = nullptr;
    std::optional<KeyEntry> position_;  // the current entry when navigating an order
    bool showDeleted_ = false;
    std::string filterText_;
    std::function<bool(const RecordView&)> filter_;
    bool scoped_ = false;
    std::string scopeLow_, scopeHigh_;

    // current record
    std::string record_;
    std::string saved_;  // while editing: the record as it is in the file
    std::string blank_;  // the blank record of this table
    State state_ = State::Browse;
    std::uint32_t lockedRecno_ = 0;
    // The first record appended in the active transaction (0: none). Nobody else can reach
    // such records before the commit (the transaction holds the append lock, and the file's
    // count does not include them), so they are written without record locks.
    std::uint32_t appendedInTransaction_ = 0;

    // read cache: whole records read in one call while reading in sequence
    std::string cache_;
    std::uint32_t cacheFirst_ = 0, cacheCount_ = 0;
    std::uint32_t lastRead_ = 0;  // the record readRecord gave last; 0 after dropCache
    // exclusive appends not yet written (an appended record joins when it is posted)
    std::string pending_;
    std::uint32_t pendingFirst_ = 0;
    bool headerDirty_ = false;
    Date lastDate_;  // the date setDate wrote last, and its stored text
    char lastDateText_[8] = {};

    std::vector<RecordWriteListener*> listeners_;
    Transaction* transaction_ = nullptr;
};

}  // namespace xbase
