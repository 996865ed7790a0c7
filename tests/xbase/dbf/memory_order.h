/*
 * Keeps a vector of key and record-number entries for a DbfTable: it is built by reading every
 * record at construction, rebuilt on tablePacked, and patched on recordWritten by dropping the old
 * key and adding the new one. The vector is re-sorted after each change, so first, last, next,
 * prev and seek can answer by index and binary search. Navigation calls pass an entry rather than
 * a position, so a changed record is found again by its key and number. The order holds a
 * reference to the table and removes itself as a listener when destroyed, so it must go before the
 * table does.
 */
#pragma once
// An Order held in memory, for tests of table navigation: keys computed by a function of the
// record, ascending or descending, equal keys in record number order (reversed when
// descending, as index files walk them). It listens to record writes to stay current.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "xbase/dbf/dbf_table.h"
#include "xbase/order.h"

namespace xbase::testing {

class MemoryOrder final : public Order, public RecordWriteListener {
  public:
    using KeyFn = std::function<std::string(std::string_view record)>;

    // Building the entries moves the table's cursor through every record with go. Deleted records
    // get entries too; hiding them is the table's job.
    MemoryOrder(DbfTable& table, KeyFn key, int keyLength, bool descending = false,
                char keyType = 'C')
        : table_(table),
          key_(std::move(key)),
          keyLength_(keyLength),
          descending_(descending),
          keyType_(keyType) {
        tablePacked();
        table_.addListener(this);
    }
    ~MemoryOrder() override { table_.removeListener(this); }

    const std::string& tagName() const override { return name_; }
    const std::string& keyExpression() const override { return name_; }
    const std::string& forExpression() const override { return none_; }
    char keyType() const override { return keyType_; }
    int keyLength() const override { return keyLength_; }
    bool descending() const override { return descending_; }
    bool unique() const override { return false; }

    std::optional<KeyEntry> first() override { return at(0); }
    // On an empty order, size() - 1 wraps to the largest size_t and at() returns nothing. prev()
    // of the first entry wraps the same way.
    std::optional<KeyEntry> last() override { return at(entries_.size() - 1); }
    std::optional<KeyEntry> next(const KeyEntry& e) override { return at(upper(e)); }
    std::optional<KeyEntry> prev(const KeyEntry& e) override { return at(lower(e) - 1); }
    std::optional<KeyEntry> seek(std::string_view prefix) override {
        const std::string p(prefix);
        // A linear scan finds the first entry whose key, cut to the prefix's length, is at or past
        // the prefix in walk order. With ascending keys 0001 and 0002 and the prefix 00, the first
        // entry matches. An empty prefix matches the first entry.
        const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const KeyEntry& e) {
            const int c = e.key.compare(0, p.size(), p);
            return descending_ ? c <= 0 : c >= 0;
        });
        return at(static_cast<std::size_t>(it - entries_.begin()));
    }
    std::optional<std::string> keyOf(std::uint32_t, std::string_view record) override {
        return key_(record);
    }

    // An empty before marks a new record, so nothing is removed. Otherwise the entry under the old
    // key goes, the new one is added and the whole vector is re-sorted.
    void recordWritten(std::uint32_t recno, std::string_view before,
                       std::string_view after) override {
        ++writes;
        lastBefore = std::string(before);
        if (!before.empty())
            entries_.erase(
                std::find(entries_.begin(), entries_.end(), KeyEntry{key_(before), recno}));
        entries_.push_back({key_(after), recno});
        sort();
    }
    void tablePacked() override {
        entries_.clear();
        for (std::uint32_t r = 1; r <= table_.recordCount(); ++r) {
            table_.go(r);
            entries_.push_back({key_(table_.recordBytes()), r});
        }
        sort();
        ++packs;
    }

    const std::vector<KeyEntry>& entries() const { return entries_; }
    int writes = 0;
    int packs = 0;
    std::string lastBefore;

  private:
    // Descending reverses the whole key and record-number pair. Key 0001 on records 2 and 4 comes
    // as 2, 4 ascending and as 4, 2 descending.
    bool less(const KeyEntry& a, const KeyEntry& b) const {
        const auto ka = std::tie(a.key, a.recno);
        const auto kb = std::tie(b.key, b.recno);
        return descending_ ? kb < ka : ka < kb;
    }
    void sort() {
        std::sort(entries_.begin(), entries_.end(),
                  [this](const KeyEntry& a, const KeyEntry& b) { return less(a, b); });
    }
    std::size_t lower(const KeyEntry& e) const {
        return static_cast<std::size_t>(
            std::lower_bound(entries_.begin(), entries_.end(), e,
                             [this](const KeyEntry& a, const KeyEntry& b) { return less(a, b); }) -
            entries_.begin());
    }
    std::size_t upper(const KeyEntry& e) const {
        return static_cast<std::size_t>(
            std::upper_bound(entries_.begin(), entries_.end(), e,
                             [this](const KeyEntry& a, const KeyEntry& b) { return less(a, b); }) -
            entries_.begin());
    }
    std::optional<KeyEntry> at(std::size_t i) const {
        if (i >= entries_.size())
            return std::nullopt;
        return entries_[i];
    }

    DbfTable& table_;
    KeyFn key_;
    int keyLength_;
    bool descending_;
    char keyType_;
    std::string name_ = "TEST";
    std::string none_;
    std::vector<KeyEntry> entries_;
};

}  // namespace xbase::testing
