/*
 * Presents one NSX tag as an Order by mapping its reads and updates onto an NsxTree rooted at the
 * page recorded in the tag header. Reads are run through the file's read wrapper and swap
 * directions for descending tags. Updates compute old and new keys with the key maker, apply them
 * as an erase plus an insert, then write the root back to the header page when a split or collapse
 * moved it. Without a compiled key maker the tag can be read but any call that needs keys throws.
 */
#include "xbase/index/nsx/nsx_tag.h"

#include <algorithm>
#include <limits>

#include "xbase/error.h"
#include "xbase/index/key_encoding.h"
#include "xbase/index/nsx/nsx_file.h"
#include "xbase/index/tag_entries.h"

namespace xbase::nsx {

namespace {

// Tag flags whose tags the engine must not maintain automatically: template keys, changes
// only, custom (frozen) tags, the undocumented shadow bit and multi-key custom tags.
constexpr std::uint8_t kNotMaintained = 0x02 | 0x04 | 0x08 | 0x10 | 0x20;

// The pad byte depends on the key type letter; leaves drop and restore trailing bytes of this
// value.
PageFormat formatOf(const NsxFile& file, const TagHeader& header) {
    return PageFormat{file.path(), header.keyLength, keyPadByte(header.typeLetter()),
                      file.pageNumbers()};
}

}  // namespace

// tree_ is built from header_, which is declared and so initialized before it; swapping those
// members would hand the tree an empty header.
NsxTag::NsxTag(NsxFile& file, std::string name, PageId headerPage, TagHeader header, KeyShape shape,
               std::unique_ptr<KeyMaker> maker, std::string makerError)
    : file_(file),
      name_(std::move(name)),
      headerPage_(headerPage),
      header_(std::move(header)),
      shape_(shape),
      tree_(file.file(), formatOf(file, header_), file.allocator(), header_.root),
      maker_(std::move(maker)),
      makerError_(std::move(makerError)) {}

std::string NsxTag::notMaintainableReason() const {
    if (!maker_)
        return makerError_.empty() ? "no key expression" : makerError_;
    if ((header_.flags & kNotMaintained) != 0)
        return "a custom, template or changes-only tag";
    return {};
}

std::optional<KeyEntry> NsxTag::first() {
    // A descending tag is the tree read backwards, so its first entry is the tree's last.
    return file_.read([&] { return descending() ? tree_.last() : tree_.first(); });
}

std::optional<KeyEntry> NsxTag::last() {
    return file_.read([&] { return descending() ? tree_.first() : tree_.last(); });
}

std::optional<KeyEntry> NsxTag::next(const KeyEntry& at) {
    // For descending tags, "next" is the tree's predecessor, and prev is its successor.
    return file_.read([&] { return descending() ? tree_.before(at) : tree_.after(at); });
}

std::optional<KeyEntry> NsxTag::prev(const KeyEntry& at) {
    return file_.read([&] { return descending() ? tree_.after(at) : tree_.before(at); });
}

std::optional<KeyEntry> NsxTag::seek(std::string_view prefix) {
    // A prefix longer than the key is cut to the key length.
    const std::string cut(prefix.substr(0, static_cast<std::size_t>(keyLength())));
    return file_.read([&] {
        if (!descending())
            return tree_.lowerBound(KeyEntry{cut, 0});
        // Walking backwards, the first entry not before the prefix is the greatest entry whose
        // first bytes do not exceed it.
        std::string highest = cut;
        // The prefix is filled with 0xFF bytes and paired with the largest record number: for key
        // length 4, "AB" becomes "AB\xFF\xFF". atOrBefore then gives the greatest entry that
        // starts with bytes at most "AB".
        highest.resize(static_cast<std::size_t>(keyLength()), '\xFF');
        return tree_.atOrBefore(KeyEntry{highest, std::numeric_limits<std::uint32_t>::max()});
    });
}

void NsxTag::requireMaker() const {
    if (!maker_)
        throw Error(file_.path(), "tag " + name_ + ": " + notMaintainableReason());
}

// The maker's key is padded with the type's pad byte, or truncated, to exactly the key length.
std::optional<std::string> NsxTag::computeKey(std::uint32_t recno, std::string_view record) const {
    const RawRecordView view(recno, record);
    auto key = maker_->keyOf(view);
    if (key && key->size() != static_cast<std::size_t>(keyLength()))
        key->resize(static_cast<std::size_t>(keyLength()), keyPadByte(keyType()));
    return key;
}

std::optional<std::string> NsxTag::keyOf(std::uint32_t recno, std::string_view record) {
    requireMaker();
    return computeKey(recno, record);
}

void NsxTag::apply(std::uint32_t recno, std::string_view before, std::string_view after) {
    applyChange(recno, changeFor(recno, before, after));
}

KeyChange NsxTag::changeFor(std::uint32_t recno, std::string_view before,
                            std::string_view after) const {
    requireMaker();
    // An empty `before` means the record is new, so there is no old key to remove.
    return {before.empty() ? std::nullopt : computeKey(recno, before), computeKey(recno, after)};
}

void NsxTag::applyChange(std::uint32_t recno, const KeyChange& change) {
    // When the key does not change there is nothing to do, including when neither record has a
    // key.
    if (change.before == change.after)
        return;
    if (change.before)
        tree_.erase(KeyEntry{*change.before, recno});
    // A unique tag keeps only the first record with a key; a second record with the same key gets
    // no entry.
    if (change.after && !(unique() && tree_.containsKey(*change.after)))
        tree_.insert(KeyEntry{*change.after, recno});
    saveRoot();
}

SortedEntries NsxTag::entriesFor(RecordSource& source, const ProgressFn& progress) {
    requireMaker();
    return tagEntries(
        source,
        [this](std::uint32_t recno, std::string_view record) { return computeKey(recno, record); },
        static_cast<std::size_t>(keyLength()), unique(), progress);
}

// Only writes when the root moved. Only the first 6 bytes of the serialized header are written,
// and the rest of the header page is left as it is on disk.
void NsxTag::saveRoot() {
    if (tree_.root() == header_.root)
        return;
    header_.root = tree_.root();
    const auto bytes = header_.serialize(file_.pageNumbers());
    file_.file().writeAt(headerPage_, bytes.data(), 6);
}

// Re-parses the whole header page rather than only the root, then points the tree at the root
// found there.
void NsxTag::reloadRoot() {
    std::vector<std::uint8_t> bytes(kPageSize);
    file_.file().readExact(headerPage_, bytes.data(), bytes.size());
    header_ = TagHeader::parse(file_.path(), headerPage_, file_.pageNumbers(), bytes);
    tree_.reset(header_.root);
}

}  // namespace xbase::nsx
