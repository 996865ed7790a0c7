#pragma once
// The seam between a table and its index files.
//
// An Order is one tag seen as a sequence of (key, record number) entries in its logical order:
// a DESCENDING tag is already reversed, a FOR tag holds only qualifying records, a UNIQUE tag one
// entry per key. The table navigates through the current Order (top, bottom, skip, seek,
// scope) and never looks inside index pages. Index files implement Order; tests may use an
// in-memory one.
//
// A RecordWriteListener is told about every record write, so that index files keep every tag
// right. The table calls it while it still holds the record lock.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace xbase {

struct KeyEntry {
    std::string key;  // the key bytes at full key length (character keys padded with blanks)
    std::uint32_t recno = 0;
    friend bool operator==(const KeyEntry&, const KeyEntry&) = default;
};

class Order {
  public:
    virtual ~Order() = default;

    virtual const std::string& tagName() const = 0;
    virtual const std::string& keyExpression() const = 0;
    virtual const std::string& forExpression() const = 0;  // "" when none
    virtual char keyType() const = 0;                      // 'C', 'N', 'D' or 'L'
    virtual int keyLength() const = 0;
    virtual bool descending() const = 0;
    virtual bool unique() const = 0;

    // Entries in this order's own direction. Each call sees the index as it is now (another
    // process may have changed it; implementations re-read what they cached).
    virtual std::optional<KeyEntry> first() = 0;
    virtual std::optional<KeyEntry> last() = 0;
    // The entry after / before `at`. `at` need not be present any more (its record may have
    // been changed); then the neighbour of the place where it would be is returned.
    virtual std::optional<KeyEntry> next(const KeyEntry& at) = 0;
    virtual std::optional<KeyEntry> prev(const KeyEntry& at) = 0;
    // The first entry, in this order's direction, that does not come before `prefix` (bytes in
    // the file's code page, or an encoded numeric/date key). The caller decides whether it
    // matches by comparing the prefix with the returned key.
    virtual std::optional<KeyEntry> seek(std::string_view prefix) = 0;
    // The key this order would hold for the record, nothing when a FOR condition excludes it.
    virtual std::optional<std::string> keyOf(std::uint32_t recno, std::string_view record) = 0;
};

class RecordWriteListener {
  public:
    virtual ~RecordWriteListener() = default;
    // After a record reached the file. `before` is empty for an appended record (the blank
    // state of an appended record never gets keys). Deletion and recall keep keys.
    virtual void recordWritten(std::uint32_t recno, std::string_view before,
                               std::string_view after) = 0;
    // Before that write reaches the file: computes what it changes and takes the locks it
    // needs, so that a failure (a key expression that fails, a lock that is not free, a tag
    // that cannot be maintained) comes before anything is written. The next recordWritten for
    // `recno` then uses what was prepared. Default: nothing to prepare.
    virtual void prepareWrite(std::uint32_t recno, std::string_view before,
                              std::string_view after) {
        (void)recno, (void)before, (void)after;
    }
    // The prepared write did not happen: release what prepareWrite took.
    virtual void abandonWrite() {}
    // After pack rewrote the records: every tag is rebuilt from the table.
    virtual void tablePacked() = 0;
};

// Percent done, 0..100, during long work (pack, tag creation).
using ProgressFn = std::function<void(int percent)>;

}  // namespace xbase
