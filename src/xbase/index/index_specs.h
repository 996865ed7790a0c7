#pragma once
// What opening, creating a tag in and verifying a compound index file take and give, the same
// for both kinds (CDX and NSX): the kind-specific files and the common IndexFile interface use
// these one set of types.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xbase/lock/lock_policy.h"

namespace xbase {

struct IndexFileOptions {
    bool shared = false;  // lock around every access and watch the change counter
    LockPolicy lockPolicy{};
    // Exclusive use only: keep changed pages (and the header's counters) in memory until
    // flush(), or enough of them pile up, or the file closes, so a run of record writes touches
    // each page once.
    bool writeBack = false;
    // Decoded pages each tag keeps between operations; 0: all it has read.
    std::size_t cachedPages = 0;
};

struct IndexTagSpec {
    std::string name;  // CDX: 1..10 characters, NSX: 1..11 letters, digits or _; stored upper case
    std::string keyExpression;
    std::string forExpression;  // "" for none
    bool unique = false;
    bool descending = false;
};

struct IndexVerifyReport {
    struct Tag {
        std::string name;
        std::uint64_t keys = 0;
        int depth = 0;
        std::size_t pages = 0;
    };
    std::vector<Tag> tags;
    std::size_t freePages = 0;
    // Pages neither in a tree, a header nor the free list (chain).
    std::size_t unusedPages = 0;
};

}  // namespace xbase
