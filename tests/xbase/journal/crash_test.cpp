// A child process runs transactions over a table with a memo and two index files and is killed
// (SIGKILL) at a random moment. Reopening must find the files at a transaction boundary: the
// records and memos the child had after its last reported commit (or the one after it, when
// the kill came between the commit and the report), and every tag equal to a fresh build.
// The fast tier kills a few times per case; the long tier many times.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "journal_test_support.h"
#include "process_support.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

using namespace journal_test;

struct Case {
    IndexKind kind;
    OpenMode mode;
    Durability durability;
    const char* name;
};

const Case kCases[] = {
    {IndexKind::Cdx, OpenMode::Exclusive, Durability::Process, "cdx_exclusive_process"},
    {IndexKind::Cdx, OpenMode::ReadWrite, Durability::Power, "cdx_shared_power"},
    {IndexKind::Nsx, OpenMode::Exclusive, Durability::Power, "nsx_exclusive_power"},
    {IndexKind::Nsx, OpenMode::ReadWrite, Durability::Process, "nsx_shared_process"},
};

constexpr int kInitialRecords = 60;
constexpr std::size_t kSpillBytes = 32 * 1024;  // some transactions write out early

void runTransactions(FileSystem& fs, const std::filesystem::path& table, const Case& c,
                     unsigned seed, int count,
                     const std::function<void(int, IndexedTable&)>& committed) {
    auto t = openDocs(fs, table, c.kind, c.mode);
    Transaction txn({t.get()}, {c.durability, kSpillBytes});
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i) {
        txn.begin();
        randomChanges(*t, rng, c.mode == OpenMode::Exclusive, i);
        txn.commit();
        committed(i + 1, *t);
    }
}

// The contents after 0, 1, 2, ... transactions of the same seed, replayed in memory.
std::vector<Contents> expectedStates(const Case& c, unsigned seed, int count) {
    MemoryFileSystem fs;
    const auto table = makeDocs(fs, "/books", c.kind, kInitialRecords);
    std::vector<Contents> states;
    {
        auto t = openDocs(fs, table, c.kind, c.mode);
        states.push_back(contents(*t));
    }
    runTransactions(fs, table, c, seed, count,
                    [&](int, IndexedTable& t) { states.push_back(contents(t)); });
    return states;
}

void killAndCheck(const Case& c, int tries, unsigned firstSeed) {
    ScratchFolder folder(std::string("crash-") + c.name);
    std::mt19937 timing(firstSeed);
    for (int attempt = 0; attempt < tries; ++attempt) {
        const unsigned seed = firstSeed + static_cast<unsigned>(attempt);
        SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        const auto table = makeDocs(FileSystem::native(), folder.path(), c.kind, kInitialRecords);
        const std::uint32_t waitFor = timing() % 12;
        const auto extraDelay = std::chrono::microseconds(timing() % 4000);

        std::uint32_t reported = 0;
        {
            Child child([&](Child& self) {
                runTransactions(
                    FileSystem::native(), table, c, seed, 400,
                    [&](int n, IndexedTable&) { self.report(static_cast<std::uint32_t>(n)); });
            });
            std::uint32_t value = 0;
            while (reported < waitFor && child.next(value))
                reported = value;
            std::this_thread::sleep_for(extraDelay);
            child.kill();
            while (child.next(value))
                reported = value;
            child.wait();
        }

        const auto states = expectedStates(c, seed, static_cast<int>(reported) + 1);
        auto t = openDocs(FileSystem::native(), table, c.kind, OpenMode::Exclusive);
        const Contents now = contents(*t);
        const bool atLast = now == states[reported];
        const bool atNext = reported + 1 < states.size() && now == states[reported + 1];
        EXPECT_TRUE(atLast || atNext) << "after " << reported << " reported commits";
        expectIndexesFresh(*t);
        if (::testing::Test::HasFailure())
            return;
    }
}

std::string caseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

class CrashTest : public ::testing::TestWithParam<Case> {};

TEST_P(CrashTest, KilledWriterLeavesATransactionBoundary) {
    XBASE_SKIP_WITHOUT_CHILD_PROCESSES();
    killAndCheck(GetParam(), 3, 100);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrashTest, ::testing::ValuesIn(kCases), caseName);

// The long tier: its test names end in _Long.
class CrashLoopTest : public ::testing::TestWithParam<Case> {};

TEST_P(CrashLoopTest, KilledWriterLeavesATransactionBoundary) {
    XBASE_SKIP_WITHOUT_CHILD_PROCESSES();
    killAndCheck(GetParam(), 60, 1000);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrashLoopTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return caseName(param) + "_Long";
                         });

}  // namespace
}  // namespace xbase
