/*
 * Adapts one CDX tag's B-tree to the Order interface. Navigation runs inside file_.read and swaps
 * first/last and after/before for a descending tag, so callers always walk in the tag's own order.
 * computeKey fits each key from the KeyMaker to the tag's length. changeFor and applyChange turn
 * one record write into an erase and an insert, and entriesFor hands computeKey to tagEntries for
 * a full build. A tag without a maker can still be read, but requireMaker makes every
 * key-computing call throw.
 */
#include "xbase/index/cdx/cdx_tag.h"

#include <algorithm>
#include <limits>

#include "xbase/error.h"
#include "xbase/index/cdx/cdx_file.h"
#include "xbase/index/key_encoding.h"
#include "xbase/index/tag_entries.h"

namespace xbase {

// codec_ reads header_.keyLength and tree_ takes codec_, so header_ and codec_ must stay declared
// before the members that use them.
CdxTag::CdxTag(CdxFile& file, std::string name, std::uint32_t headerOffset, CdxTagHeader header,
               KeyShape shape, std::unique_ptr<KeyMaker> maker, std::string makerError)
    : file_(file),
      name_(std::move(name)),
      headerOffset_(headerOffset),
      header_(std::move(header)),
      shape_(shape),
      codec_(file.path(), header_.keyLength, keyPadByte(shape.type)),
      tree_(file.file(), codec_, static_cast<PageAllocator&>(file), header_.root),
      maker_(std::move(maker)),
      makerError_(std::move(makerError)) {}

bool CdxTag::maintainable() const {
    return notMaintainableReason().empty();
}

std::string CdxTag::notMaintainableReason() const {
    if (!maker_) {
        return makerError_.empty() ? "no key expression" : makerError_;
    }
    // A tag whose expressions compile is still refused when it carries bits that writers use
    // differently.
    if ((header_.options & kCdxNotUnderstood) != 0) {
        return "option bits of another engine (custom, candidate or NULL-key tag)";
    }
    return {};
}

std::optional<KeyEntry> CdxTag::first() {
    return file_.read([&] { return descending() ? tree_.last() : tree_.first(); });
}

std::optional<KeyEntry> CdxTag::last() {
    return file_.read([&] { return descending() ? tree_.first() : tree_.last(); });
}

std::optional<KeyEntry> CdxTag::next(const KeyEntry& at) {
    return file_.read([&] { return descending() ? tree_.before(at) : tree_.after(at); });
}

std::optional<KeyEntry> CdxTag::prev(const KeyEntry& at) {
    return file_.read([&] { return descending() ? tree_.after(at) : tree_.before(at); });
}

std::optional<KeyEntry> CdxTag::seek(std::string_view prefix) {
    // A prefix longer than the key is cut to the key length, since no stored key extends beyond
    // it.
    const std::string cut(prefix.substr(0, static_cast<std::size_t>(keyLength())));
    return file_.read([&] {
        if (!descending()) {
            // Record number 0 puts the probe before every entry with an equal key, so the first
            // such entry is found.
            return tree_.lowerBound(KeyEntry{cut, 0});
        }
        // The greatest entry whose first bytes are not above the prefix.
        std::string highest = cut;
        // Example: key length 4 and prefix "AB" give "AB\xFF\xFF", which with the largest record
        // number sorts after every key starting with "AB".
        highest.resize(static_cast<std::size_t>(keyLength()), '\xFF');
        return tree_.atOrBefore(KeyEntry{highest, std::numeric_limits<std::uint32_t>::max()});
    });
}

void CdxTag::requireMaker() const {
    if (!maker_) {
        throw Error(file_.path(), "tag " + name_ + ": " + notMaintainableReason());
    }
}

std::optional<std::string> CdxTag::computeKey(std::uint32_t recno, std::string_view record) const {
    const RawRecordView view(recno, record);
    auto key = maker_->keyOf(view);
    // Short keys are padded and long ones cut using the type's pad byte: "SMITH" for a 10-byte key
    // gets 5 pad bytes. A nullopt from the FOR test passes through unchanged.
    if (key && key->size() != static_cast<std::size_t>(keyLength())) {
        key->resize(static_cast<std::size_t>(keyLength()), keyPadByte(shape_.type));
    }
    return key;
}

std::optional<std::string> CdxTag::keyOf(std::uint32_t recno, std::string_view record) {
    requireMaker();
    return computeKey(recno, record);
}

void CdxTag::apply(std::uint32_t recno, std::string_view before, std::string_view after) {
    applyChange(recno, changeFor(recno, before, after));
}

KeyChange CdxTag::changeFor(std::uint32_t recno, std::string_view before,
                            std::string_view after) const {
    requireMaker();
    // An empty before image yields no old key, so applying the change only inserts.
    return {before.empty() ? std::nullopt : computeKey(recno, before), computeKey(recno, after)};
}

void CdxTag::applyChange(std::uint32_t recno, const KeyChange& change) {
    // This also covers a record excluded by FOR both before and after (both nullopt) and a write
    // that leaves the key unchanged.
    if (change.before == change.after) {
        return;
    }
    if (change.before) {
        tree_.erase(KeyEntry{*change.before, recno});
    }
    // On a unique tag, a key already held by another record is not inserted, so the entry already
    // in the tree keeps that key.
    if (change.after && !(unique() && tree_.containsKey(*change.after))) {
        tree_.insert(KeyEntry{*change.after, recno});
    }
}

SortedEntries CdxTag::entriesFor(RecordSource& source, const ProgressFn& progress) {
    requireMaker();
    return tagEntries(
        source,
        [this](std::uint32_t recno, std::string_view record) { return computeKey(recno, record); },
        static_cast<std::size_t>(keyLength()), unique(), progress);
}

}  // namespace xbase
