// A table with its CDX files: the reference tables' keys recomputed by the expression engine,
// the structural index opening by itself, order numbering, and writes, tag creation and pack
// through the table keeping every tag equal to a fresh build.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "xbase/error.h"
#include "xbase/index/indexed_table.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

using nlohmann::json;

const std::filesystem::path kFolder = std::filesystem::path(KVO_TEST_DATA_DIR) / "xbase" / "cdx";

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The reference tables and index files, copied into memory so tests may write.
struct Books {
    MemoryFileSystem fs;
    Books() {
        for (const auto& entry : std::filesystem::directory_iterator(kFolder)) {
            const auto ext = entry.path().extension().string();
            if (ext != ".json" && ext != ".hsx") {
                fs.setContents("/books/" + entry.path().filename().string(), slurp(entry.path()));
            }
        }
    }
    std::unique_ptr<IndexedTable> open(const std::string& table, OpenMode mode) {
        DbfOptions options;
        options.mode = mode;
        options.fileSystem = &fs;
        return IndexedTable::open("/books/" + table, options);
    }
};

std::vector<KeyEntry> walk(Order& order) {
    std::vector<KeyEntry> out;
    for (auto e = order.first(); e; e = order.next(*e)) {
        out.push_back(*e);
    }
    return out;
}

// Every tag must hold exactly what a fresh build from the table's records holds.
void expectTagsFresh(IndexedTable& t) {
    for (const auto& file : t.indexFiles()) {
        EXPECT_EQ(file->verify().unusedPages, 0u);
        for (std::size_t i = 0; i < file->tagCount(); ++i) {
            CdxTag& tag = file->tag(i);
            std::vector<KeyEntry> want;
            for (std::uint32_t r = 1; r <= t.table().recordCount(); ++r) {
                t.table().go(r);
                if (auto key = tag.keyOf(r, t.table().recordBytes())) {
                    want.push_back({*key, r});
                }
            }
            std::sort(want.begin(), want.end(), entryLess);
            if (tag.descending()) {
                std::reverse(want.begin(), want.end());
            }
            if (!tag.unique()) {
                EXPECT_EQ(walk(tag), want) << tag.tagName();
            }
        }
    }
}

class ReferenceKeys : public ::testing::TestWithParam<const char*> {};

// The manifest lists the key of every indexed record; the engine computes the same bytes from
// the record, and nothing for records a FOR condition leaves out.
TEST_P(ReferenceKeys, ExpressionsGiveTheStoredKeys) {
    const json m = json::parse(slurp(kFolder / (std::string(GetParam()) + ".json")));
    Books books;
    auto t = books.open(m["table"], OpenMode::ReadOnly);
    if (!m["structural_index"].get<bool>()) {
        t->openIndex(m["index_file"].get<std::string>());
    }
    ASSERT_EQ(t->orderCount(), m["tags"].size());
    for (std::size_t i = 0; i < m["tags"].size(); ++i) {
        const json& tagJson = m["tags"][i];
        Order& tag = *t->orderAt(i + 1);
        EXPECT_EQ(t->orderPosition(tagJson["name"].get<std::string>()), i + 1);
        std::map<std::uint32_t, std::string> stored;
        for (const auto& k : tagJson["keys"]) {
            stored[k[0]] = k[1];
        }
        for (std::uint32_t r = 1; r <= t->table().recordCount(); ++r) {
            t->table().go(r);
            const auto key = tag.keyOf(r, t->table().recordBytes());
            if (const auto it = stored.find(r); it != stored.end()) {
                ASSERT_TRUE(key.has_value()) << tag.tagName() << " record " << r;
                EXPECT_EQ(hex(*key), it->second) << tag.tagName() << " record " << r;
            } else if (!tag.unique()) {
                EXPECT_FALSE(key.has_value()) << tag.tagName() << " record " << r;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, ReferenceKeys,
                         ::testing::Values("POPA", "RACN", "KNZR", "KVOKONV", "EMPTY", "ONEREC"));

TEST(IndexedTable, StructuralIndexOpensWithTheTableAndOrdersCountAcrossFiles) {
    Books books;
    auto t = books.open("KVOKONV.DBF", OpenMode::ReadOnly);
    ASSERT_EQ(t->indexFiles().size(), 1u);
    EXPECT_EQ(t->orderCount(), 3u);
    EXPECT_EQ(t->orderPosition("kvodest"), 3u);
    EXPECT_EQ(t->orderPosition("NOSUCH"), 0u);
    EXPECT_EQ(t->orderAt(0), nullptr);
    t->setOrder("kvoctrl2");
    EXPECT_EQ(t->currentOrder(), 2u);
    t->closeIndexes();
    EXPECT_EQ(t->currentOrder(), 0u);
    EXPECT_EQ(t->orderCount(), 0u);
    EXPECT_THROW(t->setOrder("KVOCTRL"), Error);
}

TEST(IndexedTable, NavigationAndSeekGoThroughTheTag) {
    Books books;
    auto t = books.open("KNZR.DBF", OpenMode::ReadOnly);
    t->openIndex("KNZRINDX.CDX");  // found case-blind
    t->setOrder("VDOBDESC");
    t->table().goTop();
    EXPECT_EQ(t->table().recno(), 565u);  // the greatest amount first
    t->setOrder("DVALUNI");
    EXPECT_TRUE(t->table().seek("EUR"));
    EXPECT_EQ(t->table().recno(), 3u);
}

TEST(IndexedTable, WritesThroughTheTableKeepEveryTagFresh) {
    Books books;
    auto t = books.open("POPA.DBF", OpenMode::Exclusive);
    t->openIndex("popaindx");
    DbfTable& table = t->table();
    const int name = table.fieldPos("POPANAZI");
    const int code = table.fieldPos("POPACTRL");
    for (int i = 0; i < 40; ++i) {
        table.append();
        table.setText(code, "X" + std::to_string(i));
        table.setText(name, "novi partner " + std::to_string(i % 7));
        table.commit();
    }
    for (std::uint32_t r = 5; r < 300; r += 11) {
        table.go(r);
        table.setText(name, "preimenovan " + std::to_string(r % 5));
        table.commit();
    }
    expectTagsFresh(*t);

    t->createTag("popaindx", "NAZIV", "POPANAZI");  // replaces UPPER(POPANAZI)
    EXPECT_EQ(t->orderPosition("NAZIV"), 4u);       // re-created tags go last
    t->createTag("extra.cdx", "KRAJ", "POPAKRAJ+POPACTRL");
    EXPECT_EQ(t->orderCount(), 5u);
    EXPECT_EQ(t->orderPosition("kraj"), 5u);
    expectTagsFresh(*t);

    table.go(7);
    table.deleteRecord();
    table.commit();
    t->pack();
    EXPECT_EQ(table.recordCount(), 333u);  // 300 + 40 - 6 deleted before - 1
    expectTagsFresh(*t);
}

}  // namespace
}  // namespace xbase
