#pragma once
// What CDX and NSX files share in keeping their tags right on one record write: refusing tags
// the engine cannot maintain, computing every tag's change before anything is written, then
// applying the changes. `Tags` is a container of (smart) pointers to CdxTag or NsxTag.

#include <cstdint>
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

}  // namespace xbase
