// Every reference table written by an independent engine reads back exactly as its manifest
// says: header facts, fields, every record's deletion flag and values, memo texts and the
// stored memo references.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "fixture_bytes.h"
#include "xbase/dbf/dbf_table.h"

namespace xbase {
namespace {

using dbf_test::hex;

using nlohmann::json;

// Collects the manifest paths of both test data folders. The stem check keeps only names with one
// extension, so "ONEREC.json" is kept and a name like "X.idx.json" is skipped.
std::vector<std::filesystem::path> manifests() {
    std::vector<std::filesystem::path> out;
    for (const char* folder : {"cdx", "nsx"}) {
        const auto dir = std::filesystem::path(KVO_TEST_DATA_DIR) / "xbase" / folder;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const auto& p = entry.path();
            if (p.extension() == ".json" && p.stem().extension().empty())
                out.push_back(p);
        }
    }
    // Sorting makes the order independent of the directory iterator, so failures come in the same
    // order on every run.
    std::sort(out.begin(), out.end());
    return out;
}

// Opens the table the manifest names read-only, relative to the manifest's own folder. It then
// compares the header, the field descriptors and every record in manifest order.
void checkTable(const std::filesystem::path& manifestPath) {
    SCOPED_TRACE(manifestPath.string());
    std::ifstream in(manifestPath);
    const json m = json::parse(in);
    DbfOptions options;
    options.mode = OpenMode::ReadOnly;
    auto table =
        DbfTable::open(manifestPath.parent_path() / m["table"].get<std::string>(), options);

    const json& h = m["header"];
    EXPECT_EQ(table->recordCount(), h["record_count"].get<std::uint32_t>());
    EXPECT_EQ(table->header().headerLength(), h["header_length"].get<std::uint32_t>());
    EXPECT_EQ(table->header().recordLength(), h["record_length"].get<std::uint32_t>());
    // The last-update date is the same fixed value for every reference table and is not read from
    // the manifest.
    EXPECT_EQ(table->header().lastUpdate().dtos(), "20250115");

    const json& fields = m["fields"];
    ASSERT_EQ(table->fieldCount(), static_cast<int>(fields.size()));
    // The table numbers fields from 1 and the manifest array from 0, hence i - 1 throughout.
    for (int i = 1; i <= table->fieldCount(); ++i) {
        const json& f = fields[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(table->fieldName(i), f["name"].get<std::string>());
        EXPECT_EQ(std::string(1, table->fieldType(i)), f["type"].get<std::string>());
        EXPECT_EQ(table->fieldWidth(i), f["len"].get<int>());
        EXPECT_EQ(table->fieldDecimals(i), f["dec"].get<int>());
        EXPECT_EQ(table->fields()[static_cast<std::size_t>(i - 1)].offset, f["offset"].get<int>());
        EXPECT_EQ(table->fieldPos(f["name"].get<std::string>()), i);
    }

    // Deleted records stay visible so the walk visits every physical record. The deleted count it
    // gathers feeds the hidden-record checks below.
    table->setShowDeleted(true);
    table->goTop();
    std::uint32_t deleted = 0;
    for (const json& r : m["records"]) {
        ASSERT_FALSE(table->eof());
        ASSERT_EQ(table->recno(), r["recno"].get<std::uint32_t>());
        EXPECT_EQ(table->deleted(), r["deleted"].get<bool>()) << "record " << table->recno();
        deleted += table->deleted() ? 1 : 0;
        for (int i = 1; i <= table->fieldCount(); ++i) {
            // Memo fields are compared by their memo text, all other fields by the stored text
            // with its padding.
            const std::string expected = r["values"][static_cast<std::size_t>(i - 1)];
            const std::string actual =
                table->fieldType(i) == 'M' ? table->getMemo(i) : table->getPaddedText(i);
            EXPECT_EQ(actual, expected)
                << "record " << table->recno() << " " << table->fieldName(i);
        }
        // The optional raw bytes of memo fields, compared as hex, pin the stored block reference
        // and not only the text it leads to.
        if (r.contains("memo_refs")) {
            for (const auto& [name, ref] : r["memo_refs"].items())
                EXPECT_EQ(hex(table->getRaw(table->fieldPos(name))), ref.get<std::string>());
        }
        table->skip();
    }
    EXPECT_TRUE(table->eof());
    // After the last record, eof holds and recno stands one past the record count.
    EXPECT_EQ(table->recno(), table->recordCount() + 1);

    // Hidden deleted records: counting forward and backward gives the active ones.
    table->setShowDeleted(false);
    std::uint32_t active = 0;
    for (table->goTop(); !table->eof(); table->skip())
        ++active;
    EXPECT_EQ(active, table->recordCount() - deleted);
    active = 0;
    // Walks backward from the bottom with deleted records hidden. The loop ends at either end, and
    // the count must again equal the active records.
    for (table->goBottom(); !table->eof() && !table->bof(); table->skip(-1))
        ++active;
    EXPECT_EQ(active, table->recordCount() == deleted ? 0 : table->recordCount() - deleted);
}

TEST(ReferenceTables, EveryTableOfBothFoldersMatchesItsManifest) {
    const auto all = manifests();
    // Fourteen manifests over both folders. An added or missing file in either folder fails here,
    // before any table is checked.
    ASSERT_EQ(all.size(), 14u);
    for (const auto& path : all)
        checkTable(path);
}

}  // namespace
}  // namespace xbase
