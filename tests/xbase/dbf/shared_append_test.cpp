// Two processes appending to one shared table at the same time: every record and every memo
// text arrives, under the right record count.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "../io/temp_dir.h"
#include "../support/child_process.h"
#include "xbase/dbf/dbf_table.h"
#include "xbase/io/bytes.h"

namespace xbase {
namespace {

// Records each child appends. The ID is writer * 100000 + i, so this must stay below 100000 for
// the reader to split the ID back.
constexpr int kPerProcess = 300;

// Runs in a child process: appends kPerProcess records tagged with `writer`.
int appendAll(const std::filesystem::path& path, int writer) {
    // Any exception becomes a message on stderr and a non-zero return, so the parent sees the
    // failure through wait().
    try {
        // Default options open the table shared, which lets both children append to it at the same
        // time.
        auto table = DbfTable::open(path);  // shared
        for (int i = 1; i <= kPerProcess; ++i) {
            table->append();
            table->setInteger(1, writer * 100000 + i);
            table->setMemo(2, "writer " + std::to_string(writer) + " record " + std::to_string(i) +
                                  std::string(static_cast<std::size_t>(i % 97), '.'));
            // Committing after every record sends each append and its memo to the file while the
            // other process is writing too.
            table->commit();
        }
        table->close();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer %d: %s\n", writer, e.what());
        return 1;
    }
}

TEST(SharedAppend, TwoProcessesAppendingAtOnceLoseNothing) {
    XBASE_SKIP_WITHOUT_CHILD_PROCESSES();
    testing::TempDir dir("dbf-shared-append");
    const auto path = dir / "SHARED.DBF";
    {
        DbfOptions options;
        options.mode = OpenMode::Exclusive;
        // Creates the empty table exclusively and closes it before any child starts, so both
        // children open a file that already exists.
        DbfTable::create(path, {{"ID", 'N', 8, 0}, {"NOTE", 'M', 10, 0}}, options)->close();
    }
    std::vector<std::unique_ptr<testing::Child>> children;
    for (int writer = 1; writer <= 2; ++writer) {
        children.push_back(std::make_unique<testing::Child>([&path, writer](testing::Child&) {
            if (appendAll(path, writer) != 0)
                throw std::runtime_error("the writer failed");
        }));
    }
    for (const auto& child : children)
        EXPECT_EQ(child->wait(), 0);

    DbfOptions options;
    options.mode = OpenMode::ReadOnly;
    auto table = DbfTable::open(path, options);
    // Both the table's own count and the header count must be 600.
    EXPECT_EQ(table->recordCount(), 2u * kPerProcess);
    EXPECT_EQ(table->header().recordCount(), 2u * kPerProcess);
    std::set<std::int64_t> ids;
    for (table->goTop(); !table->eof(); table->skip()) {
        const std::int64_t id = table->getInteger(1);
        ids.insert(id);
        // Splits the ID into writer and record number, e.g. 200037 gives writer 2 and record 37.
        // The expected memo text is rebuilt from those two numbers.
        const int writer = static_cast<int>(id / 100000), i = static_cast<int>(id % 100000);
        EXPECT_EQ(table->getMemo(2), "writer " + std::to_string(writer) + " record " +
                                         std::to_string(i) +
                                         std::string(static_cast<std::size_t>(i % 97), '.'));
    }
    // 600 distinct IDs means no record was lost or written twice.
    EXPECT_EQ(ids.size(), 2u * kPerProcess);
    const auto size = std::filesystem::file_size(path);
    // File size is the header, plus 600 records of 19 bytes (1 deletion byte, 8 for ID, 10 for the
    // memo reference), plus one end-of-file byte.
    EXPECT_EQ(size, table->header().headerLength() + 2u * kPerProcess * 19u + 1u);
}

}  // namespace
}  // namespace xbase
