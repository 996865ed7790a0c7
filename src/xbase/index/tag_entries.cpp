#include "xbase/index/tag_entries.h"

#include <algorithm>
#include <cstring>

namespace xbase {

namespace {

// What the sort moves around for one entry: the first 16 key bytes as two big-endian numbers
// (comparing them compares those bytes as unsigned bytes; missing bytes count as zero), the
// entry's place in the key store and its record. Keys of up to 16 bytes are whole in the item,
// so neither the sort nor the entries made after it go back to the store.
struct SortItem {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t index;
    std::uint32_t recno;
};

std::uint64_t bigEndian(const unsigned char* bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | bytes[i];
    return v;
}

// Every key end to end in one buffer, with where each starts and its record.
class KeyStore {
  public:
    void add(std::string_view key, std::uint32_t recno) {
        if (recnos_.empty())
            length_ = key.size();
        else if (key.size() != length_)
            length_ = kMixed;
        starts_.push_back(bytes_.size());
        bytes_.append(key);
        recnos_.push_back(recno);
    }
    // Whether every key has one length of at most 16 bytes: then a sort item holds a whole key.
    bool keysInItems() const { return length_ <= 16; }
    std::size_t keyLength() const { return length_; }
    std::size_t size() const { return recnos_.size(); }
    std::string_view key(std::size_t i) const {
        const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : bytes_.size();
        return std::string_view(bytes_).substr(starts_[i], end - starts_[i]);
    }
    SortItem item(std::size_t i) const {
        unsigned char head[16] = {};
        const std::string_view k = key(i);
        std::memcpy(head, k.data(), std::min<std::size_t>(sizeof head, k.size()));
        return SortItem{bigEndian(head), bigEndian(head + 8), static_cast<std::uint32_t>(i),
                        recnos_[i]};
    }
    void reserve(std::size_t n) {
        starts_.reserve(n);
        recnos_.reserve(n);
    }

  private:
    static constexpr std::size_t kMixed = ~std::size_t{0};
    std::size_t length_ = 0;
    std::string bytes_;
    std::vector<std::size_t> starts_;
    std::vector<std::uint32_t> recnos_;
};

}  // namespace

std::vector<KeyEntry> tagEntries(RecordSource& source, const RecordKeyFn& keyOf, bool unique,
                                 const ProgressFn& progress) {
    const std::uint32_t count = source.recordCount();
    KeyStore store;
    store.reserve(count);
    for (std::uint32_t recno = 1; recno <= count; ++recno) {
        if (const auto key = keyOf(recno, source.record(recno)))
            store.add(*key, recno);
        if (progress && recno % 4096 == 0)
            progress(static_cast<int>(std::uint64_t{recno} * 100 / count));
    }
    // Entry order (entryLess): key bytes, then record number. Most pairs differ within the
    // first 16 bytes and never touch the key store.
    std::vector<SortItem> items(store.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = store.item(i);
    const bool whole = store.keysInItems();
    std::sort(items.begin(), items.end(), [&store, whole](const SortItem& a, const SortItem& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        if (!whole) {
            const int c = store.key(a.index).compare(store.key(b.index));
            if (c != 0)
                return c < 0;
        }
        return a.recno < b.recno;
    });
    std::vector<KeyEntry> entries;
    entries.reserve(items.size());
    char head[16];
    for (const SortItem& item : items) {
        std::string_view key;
        if (whole) {
            for (int i = 0; i < 8; ++i) {
                head[i] = static_cast<char>(item.high >> (56 - 8 * i));
                head[8 + i] = static_cast<char>(item.low >> (56 - 8 * i));
            }
            key = std::string_view(head, store.keyLength());
        } else {
            key = store.key(item.index);
        }
        // UNIQUE: equal keys are in record order, so the first record of each value stays.
        if (unique && !entries.empty() && entries.back().key == key)
            continue;
        entries.push_back(KeyEntry{std::string(key), item.recno});
    }
    if (progress)
        progress(100);
    return entries;
}

}  // namespace xbase
