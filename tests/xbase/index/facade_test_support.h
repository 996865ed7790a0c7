#pragma once
// Helpers of the table facade tests: the reference tables and index files of one kind (CDX or
// NSX) copied into a MemoryFileSystem, tag walks, and the check that every tag of every open
// file holds what a fresh build would.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "xbase/index/indexed_table.h"
#include "xbase/index/page_codec.h"
#include "xbase/io/memory_file_system.h"

#include "../test_bytes.h"

namespace xbase::facade_test {

inline std::string kindName(IndexKind kind) {
    return kind == IndexKind::Nsx ? "nsx" : "cdx";
}

// For parametrized test names.
inline std::string kindLabel(const ::testing::TestParamInfo<IndexKind>& info) {
    return kindName(info.param);
}

inline std::filesystem::path fixtureFolder(IndexKind kind) {
    return std::filesystem::path(KVO_TEST_DATA_DIR) / "xbase" / kindName(kind);
}

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline nlohmann::json manifest(IndexKind kind, const std::string& table) {
    return nlohmann::json::parse(slurp(fixtureFolder(kind) / (table + ".json")));
}

using test_bytes::hex;

// The reference tables and index files of one kind under /books/, so that tests may write.
struct Books {
    IndexKind kind;
    MemoryFileSystem fs;

    explicit Books(IndexKind k) : kind(k) {
        for (const auto& entry : std::filesystem::directory_iterator(fixtureFolder(kind))) {
            const auto ext = entry.path().extension().string();
            if (ext != ".json" && ext != ".hsx") {
                fs.setContents("/books/" + entry.path().filename().string(), slurp(entry.path()));
            }
        }
    }
    DbfOptions options(OpenMode mode) {
        DbfOptions o;
        o.mode = mode;
        o.fileSystem = &fs;
        o.family = kind == IndexKind::Nsx ? LockFamily::Nsx : LockFamily::Cdx;
        return o;
    }
    std::unique_ptr<IndexedTable> open(const std::string& table, OpenMode mode,
                                       const IndexedTableOptions& indexOptions = {}) {
        return IndexedTable::open("/books/" + table, options(mode), indexOptions);
    }
    // "popaindx" -> "popaindx.nsx" / "popaindx.cdx"
    std::string file(const std::string& stem) const {
        return stem + std::string(indexExtension(kind));
    }
};

inline std::vector<KeyEntry> walk(Order& order) {
    std::vector<KeyEntry> out;
    for (auto e = order.first(); e; e = order.next(*e)) {
        out.push_back(*e);
    }
    return out;
}

// The entries `tag` should hold for the table's current records, in the tag's own order.
inline std::vector<KeyEntry> freshEntries(DbfTable& table, Order& tag) {
    std::vector<KeyEntry> want;
    for (std::uint32_t r = 1; r <= table.recordCount(); ++r) {
        table.go(r);
        if (auto key = tag.keyOf(r, table.recordBytes())) {
            want.push_back({*key, r});
        }
    }
    std::sort(want.begin(), want.end(), entryLess);
    if (tag.unique()) {
        // UNIQUE tags keep one entry per key; which record is the writer's choice.
        want.erase(std::unique(want.begin(), want.end(),
                               [](const KeyEntry& a, const KeyEntry& b) { return a.key == b.key; }),
                   want.end());
    }
    if (tag.descending()) {
        std::reverse(want.begin(), want.end());
    }
    return want;
}

inline std::vector<std::string> keysOnly(const std::vector<KeyEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        out.push_back(e.key);
    }
    return out;
}

// Every tag of `file` must hold exactly what a fresh build from the table's records holds,
// and the file must use every page it has.
inline void expectFileFresh(DbfTable& table, IndexFile& file) {
    EXPECT_EQ(file.verify().unusedPages, 0u) << file.path();
    for (std::size_t i = 0; i < file.tagCount(); ++i) {
        Order& tag = file.tag(i);
        const auto want = freshEntries(table, tag);
        if (tag.unique()) {
            EXPECT_EQ(keysOnly(walk(tag)), keysOnly(want)) << file.path() << " " << tag.tagName();
        } else {
            EXPECT_EQ(walk(tag), want) << file.path() << " " << tag.tagName();
        }
    }
}

inline void expectTagsFresh(IndexedTable& t) {
    for (const auto& file : t.indexFiles()) {
        expectFileFresh(t.table(), *file);
    }
}

}  // namespace xbase::facade_test
