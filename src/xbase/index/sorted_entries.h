#pragma once
// A tag's entries in entry order (see entryLess), held compactly: every key has the tag's one
// key length, and each entry is its key bytes followed by its record number, end to end in one
// buffer. Tag builds sort into it and the tree builders read from it, so a build of a million
// keys makes no string per entry.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/order.h"

namespace xbase {

class SortedEntries {
  public:
    explicit SortedEntries(std::size_t keyLength = 0)
        : keyLength_(keyLength), stride_(keyLength + sizeof(std::uint32_t)) {}
    // From entries already in entry order. Throws std::invalid_argument when the keys differ
    // in length.
    explicit SortedEntries(const std::vector<KeyEntry>& sorted)
        : SortedEntries(sorted.empty() ? 0 : sorted.front().key.size()) {
        reserve(sorted.size());
        for (const auto& e : sorted)
            push(e.key, e.recno);
    }
    // Takes over `bytes`, which holds `count` entries laid out as entryBytes() says, in entry
    // order; the buffer may be longer than they need (the rest is dropped).
    SortedEntries(std::size_t keyLength, std::vector<char> bytes, std::size_t count)
        : SortedEntries(keyLength) {
        bytes.resize(count * stride_);
        bytes_ = std::move(bytes);
        for (std::size_t i = 0; i < count; ++i)
            maxRecno_ = std::max(maxRecno_, recno(i));
    }

    // The bytes of one entry: the key, then the record number in the machine's byte order.
    static std::size_t entryBytes(std::size_t keyLength) {
        return keyLength + sizeof(std::uint32_t);
    }

    void reserve(std::size_t n) { bytes_.reserve(n * stride_); }
    // Appends an entry after the last one. Throws std::invalid_argument for a key of another
    // length than the others.
    void push(std::string_view key, std::uint32_t recno) {
        if (key.size() != keyLength_)
            throw std::invalid_argument("sorted index entries with keys of different lengths");
        bytes_.insert(bytes_.end(), key.begin(), key.end());
        char raw[sizeof recno];
        std::memcpy(raw, &recno, sizeof recno);
        bytes_.insert(bytes_.end(), raw, raw + sizeof raw);
        maxRecno_ = std::max(maxRecno_, recno);
    }

    std::size_t size() const { return bytes_.size() / stride_; }
    bool empty() const { return bytes_.empty(); }
    std::size_t keyLength() const { return keyLength_; }
    std::uint32_t maxRecno() const { return maxRecno_; }
    std::string_view key(std::size_t i) const {
        return std::string_view(bytes_.data() + i * stride_, keyLength_);
    }
    std::uint32_t recno(std::size_t i) const {
        std::uint32_t r;
        std::memcpy(&r, bytes_.data() + i * stride_ + keyLength_, sizeof r);
        return r;
    }
    // Entry `i` into `out`, reusing its key's storage.
    void get(std::size_t i, KeyEntry& out) const {
        out.key.assign(key(i));
        out.recno = recno(i);
    }
    KeyEntry entry(std::size_t i) const { return KeyEntry{std::string(key(i)), recno(i)}; }
    std::vector<KeyEntry> toVector() const {
        std::vector<KeyEntry> all;
        all.reserve(size());
        for (std::size_t i = 0; i < size(); ++i)
            all.push_back(entry(i));
        return all;
    }

  private:
    std::size_t keyLength_;
    std::size_t stride_;
    std::uint32_t maxRecno_ = 0;
    std::vector<char> bytes_;
};

}  // namespace xbase
