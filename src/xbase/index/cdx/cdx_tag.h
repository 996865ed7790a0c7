#pragma once
// One tag of an open CDX file, seen as an xbase::Order. Owned by its CdxFile; valid while the
// file is open and the tag is not deleted. Every call takes the file's index lock (in shared
// mode) for its own duration.

#include <memory>
#include <optional>
#include <string>

#include "xbase/index/btree.h"
#include "xbase/index/cdx/cdx_codec.h"
#include "xbase/index/cdx/cdx_header.h"
#include "xbase/index/key_change.h"
#include "xbase/index/key_maker.h"
#include "xbase/index/sorted_entries.h"
#include "xbase/order.h"

namespace xbase {

class CdxFile;

class CdxTag : public Order {
  public:
    // Used by CdxFile. `maker` may be null when the key expression cannot be compiled; then
    // `makerError` says why and the tag can be read but not maintained.
    CdxTag(CdxFile& file, std::string name, std::uint32_t headerOffset, CdxTagHeader header,
           KeyShape shape, std::unique_ptr<KeyMaker> maker, std::string makerError);

    const std::string& tagName() const override { return name_; }
    const std::string& keyExpression() const override { return header_.keyExpression; }
    const std::string& forExpression() const override { return header_.forExpression; }
    char keyType() const override { return shape_.type; }
    int keyLength() const override { return header_.keyLength; }
    bool descending() const override { return header_.descending; }
    bool unique() const override { return header_.unique(); }

    std::optional<KeyEntry> first() override;
    std::optional<KeyEntry> last() override;
    std::optional<KeyEntry> next(const KeyEntry& at) override;
    std::optional<KeyEntry> prev(const KeyEntry& at) override;
    std::optional<KeyEntry> seek(std::string_view prefix) override;
    // Throws xbase::Error when the key expression could not be compiled.
    std::optional<std::string> keyOf(std::uint32_t recno, std::string_view record) override;

    std::uint32_t headerOffset() const { return headerOffset_; }
    const CdxTagHeader& header() const { return header_; }
    // Whether the engine may update this tag: its expressions compile and it carries no option
    // bit whose meaning differs between writers.
    bool maintainable() const;
    // Why the tag is not maintainable ("" when it is).
    std::string notMaintainableReason() const;

    // For CdxFile: the tree (without locking) and the page codec.
    BTree& tree() { return tree_; }
    const CdxPageCodec& codec() const { return codec_; }
    // For CdxFile: updates this tag for one record write. REQUIRES: the write lock is held.
    void apply(std::uint32_t recno, std::string_view before, std::string_view after);
    // For the file: the keys of one record write, computed before anything is written.
    KeyChange changeFor(std::uint32_t recno, std::string_view before, std::string_view after) const;
    // For the file: applies a change from changeFor. REQUIRES: the write lock is held.
    void applyChange(std::uint32_t recno, const KeyChange& change);
    // For CdxFile: all (key, recno) entries the tag should hold for `source`, sorted, FOR and
    // UNIQUE applied. `progress` gets 0..100 over the records.
    SortedEntries entriesFor(RecordSource& source, const ProgressFn& progress);

  private:
    std::optional<std::string> computeKey(std::uint32_t recno, std::string_view record) const;
    void requireMaker() const;

    CdxFile& file_;
    std::string name_;
    std::uint32_t headerOffset_;
    CdxTagHeader header_;
    KeyShape shape_;
    CdxPageCodec codec_;
    BTree tree_;
    std::unique_ptr<KeyMaker> maker_;
    std::string makerError_;
};

}  // namespace xbase
