// How much of the table a read fetches: a record reached by number (a seek, a walk through an
// index) is read alone; walking the natural order reads ahead in large blocks, both ways, in
// exclusive use. In shared use every record comes from the file when it is reached, so a walk
// never shows a record older than what another program has written.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "xbase/dbf/dbf_table.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

// Passes everything to a MemoryFileSystem and notes the size of every read of the table file.
class ReadLog final : public FileSystem {
  public:
    std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override {
        return std::make_unique<LoggedFile>(base.open(path, mode), reads);
    }
    std::unique_ptr<File> create(const std::filesystem::path& path, OpenMode mode) override {
        return base.create(path, mode);
    }
    std::optional<std::filesystem::path> find(const std::filesystem::path& path) override {
        return base.find(path);
    }
    void remove(const std::filesystem::path& path) override { base.remove(path); }
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        base.rename(from, to);
    }
    std::vector<std::string> list(const std::filesystem::path& folder) override {
        return base.list(folder);
    }
    void syncFolder(const std::filesystem::path& folder) override { base.syncFolder(folder); }

    MemoryFileSystem base;
    std::vector<std::size_t> reads;

  private:
    class LoggedFile final : public File {
      public:
        LoggedFile(std::unique_ptr<File> file, std::vector<std::size_t>& reads)
            : File(file->path()), file_(std::move(file)), reads_(reads) {}
        std::size_t doReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
            reads_.push_back(n);
            return file_->readAt(offset, buffer, n);
        }
        void doWriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
            file_->writeAt(offset, data, n);
        }
        std::uint64_t doSize() override { return file_->size(); }
        void doTruncate(std::uint64_t size) override { file_->truncate(size); }
        void doSync() override { file_->sync(); }
        bool doTryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
            return file_->tryLock(offset, length, exclusive);
        }
        void doUnlock(std::uint64_t offset, std::uint64_t length) override {
            file_->unlock(offset, length);
        }

      private:
        std::unique_ptr<File> file_;
        std::vector<std::size_t>& reads_;
    };
};

constexpr std::uint32_t kRecords = 3000;

class ReadAheadTest : public ::testing::TestWithParam<OpenMode> {
  protected:
    void SetUp() override {
        DbfOptions options;
        options.fileSystem = &fs;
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

std::string modeName(const ::testing::TestParamInfo<OpenMode>& mode) {
    return mode.param == OpenMode::Exclusive ? "Exclusive" : "Shared";
}

INSTANTIATE_TEST_SUITE_P(Modes, ReadAheadTest,
                         ::testing::Values(OpenMode::Exclusive, OpenMode::ReadWrite), modeName);

}  // namespace
}  // namespace xbase
