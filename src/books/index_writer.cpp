#include "books/table_writer.h"
#include "xbase/index/expr_key_maker.h"
#include "xbase/index/indexed_table.h"
#include "xbase/index/nsx/nsx_file.h"

namespace kvo::books {

namespace {

// The records of a table, read one by one when a tag is built.
class TableRecords : public xbase::RecordSource {
  public:
    explicit TableRecords(xbase::DbfTable& table) : table_(table) {}
    std::uint32_t recordCount() override { return table_.recordCount(); }
    std::string_view record(std::uint32_t recno) override {
        table_.go(recno);
        return table_.recordBytes();
    }

  private:
    xbase::DbfTable& table_;
};

void writeCdx(const std::filesystem::path& table, const std::filesystem::path& index,
              const TableSchema& schema) {
    auto indexed = xbase::IndexedTable::open(table, tableOptions(schema, IndexKind::Cdx));
    for (const TagSpec& tag : schema.index.tags) {
        indexed->createTag(index, tag.name, tag.keyExpression);
    }
}

void writeNsx(const std::filesystem::path& table, const std::filesystem::path& index,
              const TableSchema& schema) {
    auto dbf = xbase::DbfTable::open(table, tableOptions(schema, IndexKind::Nsx));
    const xbase::ExprKeyMakerFactory keys(*dbf);
    TableRecords records(*dbf);
    auto file = xbase::nsx::NsxFile::create(
        xbase::FileSystem::native().create(index, xbase::OpenMode::Exclusive), keys);
    for (const TagSpec& tag : schema.index.tags) {
        file->createTag({tag.name, tag.keyExpression, "", false, false}, records);
    }
}

}  // namespace

std::filesystem::path writeIndex(const std::filesystem::path& path, const TableSchema& schema,
                                 IndexKind kind) {
    const std::filesystem::path index = indexPath(path, schema.index, kind);
    if (kind == IndexKind::Cdx) {
        writeCdx(path, index, schema);
    } else {
        writeNsx(path, index, schema);
    }
    return index;
}

}  // namespace kvo::books
