// A record write that fails inside a transaction: the change that did not get through is part of
// the transaction and goes with its rollback, whichever of the transaction and the table its
// owner lets go first (an exception unwinds them in the reverse order of their making).

#include <gtest/gtest.h>

#include "journal_test_support.h"
#include "xbase/error.h"
#include "xbase/io/fault_file_system.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

using namespace journal_test;

enum class GoesFirst { Transaction, Table };

struct FailedWriteCase {
    IndexKind kind;
    GoesFirst first;
};

class FailedWriteTest : public ::testing::TestWithParam<FailedWriteCase> {};

TEST_P(FailedWriteTest, ChangeThatFailedIsDroppedWithTheTransaction) {
    const FailedWriteCase c = GetParam();
    MemoryFileSystem fs;
    const auto path = makeDocs(fs, "/books", c.kind, 10);
    Contents before;
    {
        auto t = openDocs(fs, path, c.kind, OpenMode::ReadWrite);
        before = contents(*t);
    }

    FaultFileSystem faulty(fs);
    auto table = openDocs(faulty, path, c.kind, OpenMode::ReadWrite);
    // Every held write goes out at once (journal first), so the record's own write can fail.
    auto txn = std::make_unique<Transaction>(std::vector<Transactional*>{table.get()},
                                             TransactionOptions{Durability::Process, 1});
    txn->begin();
    DbfTable& d = table->table();
    d.append();
    d.setText(1, "249999");
    d.commit();
    d.go(2);
    d.setText(3, "NEVER WRITTEN");
    faulty.failWrite(1);
    EXPECT_THROW(d.commit(), Error);
    faulty.reset();

    if (c.first == GoesFirst::Transaction) {
        txn.reset();
        EXPECT_EQ(contents(*table), before);
        table.reset();
    } else {
        table.reset();
        EXPECT_FALSE(txn->active());
        EXPECT_THROW(txn->begin(), Error);
        txn.reset();
    }

    auto again = openDocs(fs, path, c.kind, OpenMode::ReadWrite);
    EXPECT_EQ(contents(*again), before);
    expectIndexesFresh(*again);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedWriteTest,
                         ::testing::Values(FailedWriteCase{IndexKind::Cdx, GoesFirst::Transaction},
                                           FailedWriteCase{IndexKind::Cdx, GoesFirst::Table},
                                           FailedWriteCase{IndexKind::Nsx, GoesFirst::Transaction},
                                           FailedWriteCase{IndexKind::Nsx, GoesFirst::Table}),
                         [](const ::testing::TestParamInfo<FailedWriteCase>& param) {
                             return kindName(param.param.kind) +
                                    (param.param.first == GoesFirst::Transaction
                                         ? "_TransactionFirst"
                                         : "_TableFirst");
                         });

}  // namespace
}  // namespace xbase
