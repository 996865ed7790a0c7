#include <algorithm>

#include "xbase/error.h"
#include "xbase/index/page_codec.h"
#include "xbase/tool/index_args.h"

namespace xbase::tool {

namespace {

// The entries a tag should hold for the table's records, in stored (ascending) order.
std::vector<KeyEntry> expected(DbfTable& table, Order& tag) {
    std::vector<KeyEntry> want;
    for (std::uint32_t r = 1; r <= table.recordCount(); ++r) {
        table.go(r);
        if (auto key = tag.keyOf(r, table.recordBytes())) {
            want.push_back({std::move(*key), r});
        }
    }
    std::sort(want.begin(), want.end(), entryLess);
    if (tag.unique()) {
        want.erase(std::unique(want.begin(), want.end(),
                               [](const KeyEntry& a, const KeyEntry& b) { return a.key == b.key; }),
                   want.end());
    }
    return want;
}

// The tag's entries in stored (ascending) order, whichever way the tag runs.
std::vector<KeyEntry> stored(Order& tag) {
    std::vector<KeyEntry> out;
    for (auto e = tag.first(); e; e = tag.next(*e)) {
        out.push_back(*e);
    }
    if (tag.descending()) {
        std::reverse(out.begin(), out.end());
    }
    return out;
}

}  // namespace

// Checks every tree of every open index file, then that each tag holds exactly the keys of the
// table's records. Prints one JSON line per tag; fails when anything is wrong.
void verify(const Args& args, std::ostream& out) {
    auto table = openIndexed(args, OpenMode::ReadOnly);
    table->table().setShowDeleted(true);
    std::size_t problems = 0;
    for (const auto& file : table->indexFiles()) {
        const IndexVerifyReport report = file->verify();
        for (std::size_t i = 0; i < file->tagCount(); ++i) {
            Order& tag = file->tag(i);
            const std::vector<KeyEntry> have = stored(tag);
            std::vector<KeyEntry> want = expected(table->table(), tag);
            // UNIQUE tags keep the record that first had a key, which need not be the lowest.
            const bool keysRight =
                tag.unique() ? std::equal(have.begin(), have.end(), want.begin(), want.end(),
                                          [](const KeyEntry& a, const KeyEntry& b) {
                                              return a.key == b.key;
                                          })
                             : have == want;
            problems += keysRight ? 0 : 1;
            Json line;
            line["file"] = file->path();
            line["tag"] = tag.tagName();
            line["keys"] = report.tags[i].keys;
            line["depth"] = report.tags[i].depth;
            line["pages"] = report.tags[i].pages;
            line["keys_match_records"] = keysRight;
            out << line.dump() << "\n";
        }
        Json summary;
        summary["file"] = file->path();
        summary["free_pages"] = report.freePages;
        summary["unused_pages"] = report.unusedPages;
        out << summary.dump() << "\n";
    }
    if (problems > 0) {
        throw Error(table->table().path(),
                    std::to_string(problems) + " tag(s) do not hold the keys of the records");
    }
}

}  // namespace xbase::tool
