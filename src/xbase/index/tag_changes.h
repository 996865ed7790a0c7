#pragma once
// What CDX and NSX files share in keeping their tags right on one record write: refusing tags
// the engine cannot maintain, computing every tag's change before anything is written, then
// applying the changes. `Tags` is a container of (smart) pointers to CdxTag or NsxTag.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/error.h"
#include "xbase/index/key_change.h"

namespace xbase {

// Throws xbase::Error naming `path` and the first tag that cannot be maintained.
template <typename Tags>
void requireMaintainable(const std::string& path, const Tags& tags) {
    for (const auto& t : tags) {
        if (!t->maintainable()) {
            throw Error(
                path, "tag " + t->tagName() + " cannot be updated: " + t->notMaintainableReason());
        }
    }
}

// Each tag's change for one record write, in tag order.
template <typename Tags>
std::vector<KeyChange> changesFor(const Tags& tags, std::uint32_t recno, std::string_view before,
                                  std::string_view after) {
    std::vector<KeyChange> changes;
    changes.reserve(tags.size());
    for (const auto& t : tags) {
        changes.push_back(t->changeFor(recno, before, after));
    }
    return changes;
}

// Applies what changesFor computed. REQUIRES: the write lock is held.
template <typename Tags>
void applyChanges(Tags& tags, std::uint32_t recno, const std::vector<KeyChange>& changes) {
    for (std::size_t i = 0; i < tags.size() && i < changes.size(); ++i) {
        tags[i]->applyChange(recno, changes[i]);
    }
}

// One record write prepared by an index file and not yet applied: the file's write access
// (which holds its lock) and each tag's change. `Access` is the file's own access guard:
// constructed from (file, true), committed with commit(), released when destroyed.
template <typename Access>
class PreparedWrite {
  public:
    // Takes the write access, then computes every tag's change (throws before anything is
    // written when a tag cannot be maintained or a key cannot be made).
    template <typename IndexFile, typename Tags>
    void prepare(IndexFile& file, const Tags& tags, std::uint32_t recno, std::string_view before,
                 std::string_view after) {
        abandon();
        requireMaintainable(file.path(), tags);
        auto access = std::make_unique<Access>(file, true);
        changes_ = changesFor(tags, recno, before, after);
        recno_ = recno;
        access_ = std::move(access);
    }
    void abandon() {
        access_.reset();
        changes_.clear();
    }
    // Applies the prepared change for `recno`, preparing it first when it was not.
    template <typename IndexFile, typename Tags>
    void apply(IndexFile& file, Tags& tags, std::uint32_t recno, std::string_view before,
               std::string_view after) {
        if (!access_ || recno_ != recno || changes_.size() != tags.size())
            prepare(file, tags, recno, before, after);
        auto access = std::move(access_);
        const auto changes = std::move(changes_);
        changes_.clear();
        applyChanges(tags, recno, changes);
        access->commit();
    }

  private:
    std::unique_ptr<Access> access_;
    std::uint32_t recno_ = 0;
    std::vector<KeyChange> changes_;
};

}  // namespace xbase
