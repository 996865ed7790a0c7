// What record writes cost the index files, for both kinds: in shared use nothing is synced
// (durability belongs to whoever commits a group of writes); in exclusive use changed pages are
// held back and reach the file when the indexes are closed, in a few large writes, with every
// tag right.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "facade_test_support.h"
#include "xbase/index/indexed_table.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

// Passes everything to a MemoryFileSystem and counts writes and syncs per file name.
class CountingFileSystem final : public FileSystem {
  public:
    struct Counts {
        int writes = 0;
        int syncs = 0;
    };

    std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override {
        return std::make_unique<CountedFile>(base.open(path, mode), counts);
    }
    std::unique_ptr<File> create(const std::filesystem::path& path, OpenMode mode) override {
        return std::make_unique<CountedFile>(base.create(path, mode), counts);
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
    std::map<std::string, Counts> counts;

  private:
    class CountedFile final : public File {
      public:
        CountedFile(std::unique_ptr<File> file, std::map<std::string, Counts>& counts)
            : File(file->path()), file_(std::move(file)), counts_(counts) {}
        std::size_t doReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
            return file_->readAt(offset, buffer, n);
        }
        void doWriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
            ++counts_[path()].writes;
            file_->writeAt(offset, data, n);
        }
        std::uint64_t doSize() override { return file_->size(); }
        void doTruncate(std::uint64_t size) override {
            ++counts_[path()].writes;
            file_->truncate(size);
        }
        void doSync() override {
            ++counts_[path()].syncs;
            file_->sync();
        }
        bool doTryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
            return file_->tryLock(offset, length, exclusive);
        }
        void doUnlock(std::uint64_t offset, std::uint64_t length) override {
            file_->unlock(offset, length);
        }

      private:
        std::unique_ptr<File> file_;
        std::map<std::string, Counts>& counts_;
    };
};

constexpr int kRecords = 400;

class WriteCost : public ::testing::TestWithParam<IndexKind> {
  protected:
    void SetUp() override {
        auto t = IndexedTable::open(create(), options(OpenMode::Exclusive));
        const auto index = t->structuralPath().filename();
        t->createTag(index, "CODE", "CODE");
        t->createTag(index, "NAMECODE", "UPPER(NAME)+CODE");
        index_ = t->structuralPath().string();
    }

    DbfOptions options(OpenMode mode) {
        DbfOptions o;
        o.fileSystem = &fs;
        o.mode = mode;
        o.family = GetParam() == IndexKind::Nsx ? LockFamily::Nsx : LockFamily::Cdx;
        return o;
    }

    std::filesystem::path create() {
        DbfTable::create("/t/LINES.DBF", {{"CODE", 'C', 8, 0}, {"NAME", 'C', 20, 0}},
                         options(OpenMode::Exclusive))
            ->close();
        return "/t/LINES.DBF";
    }

    static void append(IndexedTable& t, int n) {
        for (int i = 0; i < n; ++i) {
            t.table().append();
            t.table().setText(1, std::to_string((i * 7919) % 100000));
            t.table().setText(2, "name " + std::to_string(i % 37));
            t.table().commit();
        }
    }

    // Every tag of the index holds one key per record.
    void expectTagsHold(std::uint64_t records) {
        auto t = IndexedTable::open("/t/LINES.DBF", options(OpenMode::Exclusive));
        ASSERT_EQ(t->indexFiles().size(), 1u);
        const auto report = t->indexFiles()[0]->verify();
        ASSERT_EQ(report.tags.size(), 2u);
        for (const auto& tag : report.tags)
            EXPECT_EQ(tag.keys, records) << tag.name;
    }

    CountingFileSystem fs;
    std::string index_;
};

TEST_P(WriteCost, SharedWritesSyncNothing) {
    auto t = IndexedTable::open("/t/LINES.DBF", options(OpenMode::ReadWrite));
    fs.counts.clear();
    append(*t, kRecords);
    t.reset();
    for (const auto& [path, counts] : fs.counts)
        EXPECT_EQ(counts.syncs, 0) << path;
    EXPECT_GT(fs.counts[index_].writes, kRecords) << "every record reaches the index at once";
    expectTagsHold(kRecords);
}

TEST_P(WriteCost, ExclusiveWritesHoldIndexPagesBackUntilClosed) {
    auto t = IndexedTable::open("/t/LINES.DBF", options(OpenMode::Exclusive));
    fs.counts.clear();
    append(*t, kRecords);
    // At most a root that moved (NSX roots move when they split) reaches the file before.
    EXPECT_LE(fs.counts[index_].writes, 4);
    t->closeAllIndexes();
    const int written = fs.counts[index_].writes;
    EXPECT_GT(written, 0);
    EXPECT_LT(written, kRecords / 4) << "held pages go out in runs, a few writes in all";
    t.reset();
    expectTagsHold(kRecords);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, WriteCost, ::testing::Values(IndexKind::Cdx, IndexKind::Nsx),
                         facade_test::kindLabel);

}  // namespace
}  // namespace xbase
