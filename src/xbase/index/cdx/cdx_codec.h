#pragma once
// The page formats of a CDX tree (512-byte pages): interior pages with full keys and big-endian
// record numbers and child offsets, leaves with compressed keys (duplicate-prefix and
// trailing-fill counts packed with the record number into N-byte entries, key bytes stored from
// the end of the page backwards). One codec serves one tag: it knows the key length and the
// fill byte of the tag's key type.

#include <string>

#include "xbase/index/page_codec.h"

namespace xbase {

inline constexpr std::size_t kCdxPageSize = 512;

class CdxPageCodec : public PageCodec {
  public:
    // `path` names the file in errors. REQUIRES: 1 <= keyLength <= 240.
    CdxPageCodec(std::string path, int keyLength, char padByte);

    std::size_t pageSize() const override { return kCdxPageSize; }
    Node decode(PageId page, const std::vector<std::uint8_t>& bytes) const override;
    bool fits(const Node& node) const override;
    void encode(const Node& node, bool isRoot, std::vector<std::uint8_t>& out) const override;
    std::unique_ptr<LeafSizer> leafSizer(std::uint32_t maxRecno) const override;
    std::optional<LeafSize> leafSize(const Node& leaf) const override;
    LeafSize grownLeafSize(const Node& leaf, std::size_t at, const KeyEntry& entry,
                           LeafSize size) const override;
    bool fits(const LeafSize& size) const override;

    // Entries of an interior page: floor(500 / (L + 8)).
    std::size_t interiorCapacity() const;
    // Bytes per leaf entry for a page whose greatest record number is `maxRecno`.
    int entryBytes(std::uint32_t maxRecno) const;
    // Key bytes a leaf stores for `key` after `previous` (nullptr for the page's first key).
    int storedBytes(const std::string* previous, const std::string& key) const;
    // The same, for a key whose trailing pad bytes (`trl`) are known.
    int storedBytes(const std::string* previous, const std::string& key, int trl) const;
    int keyLength() const { return keyLength_; }
    char padByte() const { return pad_; }

  private:
    Node decodeInterior(PageId page, const std::vector<std::uint8_t>& bytes, int count) const;
    Node decodeLeaf(PageId page, const std::vector<std::uint8_t>& bytes, int count) const;
    void encodeLeaf(const Node& node, std::vector<std::uint8_t>& out) const;
    int trailing(const std::string& key) const;
    [[noreturn]] void corrupt(PageId page, const std::string& what) const;

    std::string path_;
    int keyLength_;
    char pad_;
    int countBits_;  // DB = TB = bit length of the key length
};

}  // namespace xbase
