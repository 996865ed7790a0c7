#pragma once
// One tag of an open NSX file, seen as an xbase::Order. Owned by its NsxFile; valid while the
// file is open and the tag is not deleted or replaced. Every call takes the file's index lock
// (in shared mode) for its own duration.

#include <memory>
#include <optional>
#include <string>

#include "xbase/index/key_change.h"
#include "xbase/index/key_maker.h"
#include "xbase/index/nsx/nsx_header.h"
#include "xbase/index/nsx/nsx_tree.h"
#include "xbase/index/sorted_entries.h"
#include "xbase/order.h"

namespace xbase::nsx {

class NsxFile;

class NsxTag : public Order {
  public:
    // Used by NsxFile. `maker` may be null when the key expression cannot be compiled; then
    // `makerError` says why and the tag can be read but not maintained.
    NsxTag(NsxFile& file, std::string name, PageId headerPage, TagHeader header, KeyShape shape,
           std::unique_ptr<KeyMaker> maker, std::string makerError);

    const std::string& tagName() const override { return name_; }
    const std::string& keyExpression() const override { return header_.keyExpression; }
    const std::string& forExpression() const override { return header_.forExpression; }
    char keyType() const override { return header_.typeLetter(); }
    int keyLength() const override { return header_.keyLength; }
    bool descending() const override { return header_.descending; }
    bool unique() const override { return header_.unique; }

    std::optional<KeyEntry> first() override;
    std::optional<KeyEntry> last() override;
    std::optional<KeyEntry> next(const KeyEntry& at) override;
    std::optional<KeyEntry> prev(const KeyEntry& at) override;
    std::optional<KeyEntry> seek(std::string_view prefix) override;
    // Throws xbase::Error when the key expression could not be compiled.
    std::optional<std::string> keyOf(std::uint32_t recno, std::string_view record) override;

    PageId headerPage() const { return headerPage_; }
    const TagHeader& header() const { return header_; }
    // Whether the engine may update this tag: its expressions compile and its header asks for
    // ordinary maintenance (no custom, template or changes-only tag).
    bool maintainable() const { return notMaintainableReason().empty(); }
    std::string notMaintainableReason() const;

    // For NsxFile, without locking.
    NsxTree& tree() { return tree_; }
    // For NsxFile: updates this tag for one record write. REQUIRES: the write lock is held.
    void apply(std::uint32_t recno, std::string_view before, std::string_view after);
    // For the file: the keys of one record write, computed before anything is written.
    KeyChange changeFor(std::uint32_t recno, std::string_view before, std::string_view after) const;
    // For the file: applies a change from changeFor. REQUIRES: the write lock is held.
    void applyChange(std::uint32_t recno, const KeyChange& change);
    // For NsxFile: the entries the tag should hold for `source`, sorted, FOR and UNIQUE applied.
    SortedEntries entriesFor(RecordSource& source, const ProgressFn& progress);
    // For NsxFile: writes the tree's root into the tag header when it moved.
    void saveRoot();
    // For NsxFile: re-reads the root from the tag header after another process changed the
    // file, and drops cached pages.
    void reloadRoot();

  private:
    std::optional<std::string> computeKey(std::uint32_t recno, std::string_view record) const;
    void requireMaker() const;

    NsxFile& file_;
    std::string name_;
    PageId headerPage_;
    TagHeader header_;
    KeyShape shape_;
    NsxTree tree_;
    std::unique_ptr<KeyMaker> maker_;
    std::string makerError_;
};

}  // namespace xbase::nsx
