#pragma once
// A tag's entries in entry order (see entryLess), held compactly: every key has the tag's one
// key length, the keys lie end to end in one buffer and the record numbers beside them. Tag
// builds sort into it and the tree builders read from it, so a build of a million keys makes
// no string per entry.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/order.h"

namespace xbase {

class SortedEntries {
  public:
    explicit SortedEntries(std::size_t keyLength = 0) : keyLength_(keyLength) {}
    // From entries already in entry order. Throws std::invalid_argument when the keys differ
    // in length.
    explicit SortedEntries(const std::vector<KeyEntry>& sorted) {
        if (!sorted.empty())
            keyLength_ = sorted.front().key.size();
        reserve(sorted.size());
        for (const auto& e : sorted)
            push(e.key, e.recno);
    }

    void reserve(std::size_t n) {
        keys_.reserve(n * keyLength_);
        recnos_.reserve(n);
    }
    // Appends an entry after the last one. Throws std::invalid_argument for a key of another
    // length than the others.
    void push(std::string_view key, std::uint32_t recno) {
        if (key.size() != keyLength_)
            throw std::invalid_argument("sorted index entries with keys of different lengths");
        keys_.append(key);
        recnos_.push_back(recno);
        maxRecno_ = recno > maxRecno_ ? recno : maxRecno_;
    }

    std::size_t size() const { return recnos_.size(); }
    bool empty() const { return recnos_.empty(); }
    std::size_t keyLength() const { return keyLength_; }
    std::uint32_t maxRecno() const { return maxRecno_; }
    std::string_view key(std::size_t i) const {
        return std::string_view(keys_).substr(i * keyLength_, keyLength_);
    }
    std::uint32_t recno(std::size_t i) const { return recnos_[i]; }
    // Entry `i` into `out`, reusing its key's storage.
    void get(std::size_t i, KeyEntry& out) const {
        out.key.assign(key(i));
        out.recno = recnos_[i];
    }
    KeyEntry entry(std::size_t i) const { return KeyEntry{std::string(key(i)), recnos_[i]}; }
    std::vector<KeyEntry> toVector() const {
        std::vector<KeyEntry> all;
        all.reserve(size());
        for (std::size_t i = 0; i < size(); ++i)
            all.push_back(entry(i));
        return all;
    }

  private:
    std::size_t keyLength_ = 0;
    std::uint32_t maxRecno_ = 0;
    std::string keys_;
    std::vector<std::uint32_t> recnos_;
};

}  // namespace xbase
