// How much of the table a read fetches: a record reached by number (a seek, a walk through an
// index) is read alone; walking the natural order reads ahead in large blocks, both ways, in
// exclusive use. In shared use every record comes from the file when it is reached, so a walk
// never shows a record older than what another program has written.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xbase/dbf/dbf_table.h"
#include "xbase/io/memory_file_system.h"
#include "xbase/io/observing_file_system.h"

namespace xbase {
namespace {

// Notes the size of every read, over a MemoryFileSystem.
struct ReadLog {
    MemoryFileSystem base;
    std::vector<std::size_t> reads;
    ObservingFileSystem observed{base, [this](const FileEvent& e) {
                                     if (e.kind == FileEvent::Kind::Read)
                                         reads.push_back(e.bytes);
                                 }};
};

constexpr std::uint32_t kRecords = 3000;

class ReadAheadTest : public ::testing::TestWithParam<OpenMode> {
  protected:
    void SetUp() override {
        DbfOptions options;
        options.fileSystem = &fs.observed;
        options.mode = OpenMode::Exclusive;
        auto table = DbfTable::create("READ.DBF", {{"N", 'N', 8, 0}, {"PAD", 'C', 91, 0}}, options);
        for (std::uint32_t i = 1; i <= kRecords; ++i) {
            table->append();
            table->setNumber(1, i);
        }
        table->close();
        options.mode = GetParam();
        table_ = DbfTable::open("READ.DBF", options);
        fs.reads.clear();
    }

    // Bytes of the reads made since the last call.
    std::vector<std::size_t> takeReads() { return std::exchange(fs.reads, {}); }

    ReadLog fs;
    std::unique_ptr<DbfTable> table_;
};

TEST_P(ReadAheadTest, RecordsReachedByNumberAreReadAlone) {
    const std::size_t record = table_->header().recordLength();
    for (const std::uint32_t recno : {1500u, 7u, 2999u, 1501u, 300u}) {
        table_->go(recno);
        ASSERT_EQ(table_->getNumber(1), recno);
        for (const std::size_t n : takeReads())
            EXPECT_LE(n, record) << "go(" << recno << ")";
    }
}

TEST_P(ReadAheadTest, WalksReadAheadInBothDirections) {
    const std::size_t record = table_->header().recordLength();
    struct Walk {
        bool backward;
    };
    for (const Walk walk : {Walk{false}, Walk{true}}) {
        std::uint32_t seen = 0;
        for (walk.backward ? table_->goBottom() : table_->goTop(); !table_->eof() && !table_->bof();
             table_->skip(walk.backward ? -1 : 1)) {
            ++seen;
            ASSERT_EQ(table_->getNumber(1), walk.backward ? kRecords + 1 - seen : seen);
        }
        ASSERT_EQ(seen, kRecords);
        std::size_t recordReads = 0;
        std::size_t largest = 0;
        for (const std::size_t n : takeReads()) {
            recordReads += n >= record;
            largest = std::max(largest, n);
        }
        if (GetParam() == OpenMode::Exclusive) {
            // 300 KB of records: a handful of block reads, not one read per record.
            EXPECT_LT(recordReads, 10u) << (walk.backward ? "backward" : "forward");
        } else {
            EXPECT_EQ(largest, record) << (walk.backward ? "backward" : "forward");
        }
    }
}

// Reading the whole table in runs (tag builds): each run is one read, the cursor stays, a
// change being edited is posted first and appends not yet written come along.
TEST_P(ReadAheadTest, RunsOfRecordsComeInOneReadWithChangesNotYetWritten) {
    const std::size_t record = table_->header().recordLength();
    table_->go(5);
    table_->setNumber(1, 50005);
    table_->append();
    table_->setNumber(1, 3001);
    table_->append();
    table_->setNumber(1, 3002);
    table_->go(7);
    takeReads();
    std::string run;
    ASSERT_EQ(table_->readRecords(1, 1000, run), 1000u);
    EXPECT_EQ(takeReads(), std::vector<std::size_t>{1000 * record});
    EXPECT_EQ(std::stoi(run.substr(4 * record + 1, 8)), 50005);
    std::vector<int> numbers;
    for (std::uint32_t first = 1; table_->readRecords(first, 700, run) > 0;) {
        ASSERT_EQ(run.size() % record, 0u);
        for (std::size_t at = 0; at < run.size(); at += record, ++first)
            numbers.push_back(std::stoi(run.substr(at + 1, 8)));
    }
    ASSERT_EQ(numbers.size(), kRecords + 2);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], i == 4 ? 50005 : static_cast<int>(i + 1)) << i;
    EXPECT_EQ(table_->recno(), 7u);
    EXPECT_EQ(table_->getNumber(1), 7);
}

std::string modeName(const ::testing::TestParamInfo<OpenMode>& mode) {
    return mode.param == OpenMode::Exclusive ? "Exclusive" : "Shared";
}

INSTANTIATE_TEST_SUITE_P(Modes, ReadAheadTest,
                         ::testing::Values(OpenMode::Exclusive, OpenMode::ReadWrite), modeName);

}  // namespace
}  // namespace xbase
