#pragma once
// Helpers of the transaction tests: a table with a memo field and two index files (the
// structural one with two tags, a second one with a FOR tag), a deterministic stream of
// record changes, what a table holds, and the check that every tag equals a fresh build.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "xbase/index/indexed_table.h"
#include "xbase/index/page_codec.h"
#include "xbase/journal/transaction.h"

namespace xbase::journal_test {

inline std::string kindName(IndexKind kind) {
    return kind == IndexKind::Nsx ? "nsx" : "cdx";
}

inline std::string kindLabel(const ::testing::TestParamInfo<IndexKind>& info) {
    return kindName(info.param);
}

inline DbfOptions tableOptions(FileSystem& fs, IndexKind kind, OpenMode mode) {
    DbfOptions o;
    o.mode = mode;
    o.fileSystem = &fs;
    o.family = kind == IndexKind::Nsx ? LockFamily::Nsx : LockFamily::Cdx;
    o.codePage = CodePage::Cp1250;
    return o;
}

// "<folder>/DOCS.DBF" with its memo file, "docs" structural index (CTRL+STR(INDX,5), NAZI)
// and "docsfor" (tag BIG: NAZI+CTRL for records with INDX > 10).
inline std::filesystem::path makeDocs(FileSystem& fs, const std::filesystem::path& folder,
                                      IndexKind kind, int records) {
    const auto path = folder / "DOCS.DBF";
    DbfTable::create(
        path,
        {{"CTRL", 'C', 6, 0}, {"INDX", 'N', 5, 0}, {"NAZI", 'C', 20, 0}, {"OPIS", 'M', 10, 0}},
        tableOptions(fs, kind, OpenMode::Exclusive))
        ->close();
    auto t = IndexedTable::open(path, tableOptions(fs, kind, OpenMode::Exclusive));
    for (int i = 1; i <= records; ++i) {
        t->table().append();
        t->table().setText(1, std::to_string(240000 + i));
        t->table().setNumber(2, i);
        t->table().setText(3, "NAME " + std::to_string(i * 7 % 97));
        t->table().setMemo(4, "memo of record " + std::to_string(i));
        t->table().commit();
    }
    const std::string ext(indexExtension(kind));
    t->createTag(folder / ("DOCS" + ext), "KEY", "CTRL+STR(INDX,5)");
    t->createTag(folder / ("DOCS" + ext), "NAZI", "NAZI");
    t->createTag(folder / ("docsfor" + ext),
                 IndexTagSpec{"BIG", "NAZI+CTRL", "INDX>10", false, false});
    t->closeAllIndexes();
    return path;
}

inline std::unique_ptr<IndexedTable> openDocs(FileSystem& fs, const std::filesystem::path& path,
                                              IndexKind kind, OpenMode mode) {
    auto t = IndexedTable::open(path, tableOptions(fs, kind, mode));
    t->openIndex("docsfor");
    return t;
}

// What the table holds: every record (deletion mark, fields, memo text) and the tag names.
struct Contents {
    std::vector<std::string> records;
    std::vector<std::string> tags;
    bool operator==(const Contents&) const = default;
};

inline Contents contents(IndexedTable& t) {
    Contents c;
    DbfTable& d = t.table();
    const std::size_t order = t.currentOrder();
    t.setOrder(std::size_t{0});
    for (std::uint32_t r = 1; r <= d.recordCount(); ++r) {
        d.go(r);
        c.records.push_back(std::string(d.deleted() ? "*" : " ") + d.getPaddedText(1) + "|" +
                            d.getPaddedText(2) + "|" + d.getPaddedText(3) + "|" + d.getMemo(4));
    }
    for (const auto& f : t.indexFiles()) {
        for (std::size_t i = 0; i < f->tagCount(); ++i)
            c.tags.push_back(f->tag(i).tagName() + "=" + f->tag(i).keyExpression());
    }
    t.setOrder(order);
    return c;
}

// Every open index file passes its own check and every tag holds what a fresh build holds.
inline void expectIndexesFresh(IndexedTable& t) {
    DbfTable& d = t.table();
    for (const auto& f : t.indexFiles()) {
        const auto report = f->verify();
        EXPECT_EQ(report.unusedPages, 0u) << f->path();
        for (std::size_t i = 0; i < f->tagCount(); ++i) {
            Order& tag = f->tag(i);
            std::vector<KeyEntry> want;
            for (std::uint32_t r = 1; r <= d.recordCount(); ++r) {
                d.go(r);
                if (auto key = tag.keyOf(r, d.recordBytes()))
                    want.push_back({*key, r});
            }
            std::sort(want.begin(), want.end(), entryLess);
            std::vector<KeyEntry> have;
            for (auto e = tag.first(); e; e = tag.next(*e))
                have.push_back(*e);
            EXPECT_EQ(have, want) << f->path() << " " << tag.tagName();
        }
    }
}

// One transaction's worth of changes, chosen by `rng`: appends, edits, deletions and recalls,
// now and then a tag re-created with another expression or (exclusive use) a pack.
inline void randomChanges(IndexedTable& t, std::mt19937& rng, bool mayPack, int serial) {
    DbfTable& d = t.table();
    const int steps = 1 + static_cast<int>(rng() % 6);
    for (int s = 0; s < steps; ++s) {
        const std::uint32_t count = d.recordCount();
        const unsigned pick = rng() % 100;
        if (pick < 40 || count == 0) {
            d.append();
            d.setText(1, std::to_string(240000 + rng() % 9999));
            d.setNumber(2, static_cast<double>(rng() % 30));
            d.setText(3, "NEW " + std::to_string(serial) + "/" + std::to_string(s));
            if (rng() % 2)
                d.setMemo(4, std::string(rng() % 300, static_cast<char>('a' + rng() % 26)));
            d.commit();
        } else if (pick < 75) {
            d.go(1 + rng() % count);
            d.setText(3, "EDIT " + std::to_string(serial) + "/" + std::to_string(s));
            d.setNumber(2, static_cast<double>(rng() % 30));
            if (rng() % 3 == 0)
                d.setMemo(4, "changed " + std::to_string(rng()));
            d.commit();
        } else if (pick < 90) {
            d.go(1 + rng() % count);
            d.deleteRecord();
            d.commit();
        } else if (pick < 95) {
            d.go(1 + rng() % count);
            d.recall();
            d.commit();
        } else if (pick < 98 || !mayPack) {
            const std::string ext(indexExtension(t.kind()));
            const bool upper = rng() % 2;
            t.createTag("docsfor" + ext, "BIG", upper ? "UPPER(NAZI)+CTRL" : "NAZI+CTRL");
        } else {
            t.pack();
        }
    }
}

}  // namespace xbase::journal_test
