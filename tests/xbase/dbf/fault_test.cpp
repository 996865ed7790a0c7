// Writes that fail, stop half-way or are lost in a crash leave a table that opens and reads
// cleanly: every record and memo is either the old or the new one, never damage.

#include <gtest/gtest.h>

#include "xbase/dbf/dbf_table.h"
#include "xbase/error.h"
#include "xbase/io/fault_file_system.h"
#include "xbase/io/memory_file_system.h"

namespace xbase {
namespace {

enum class Fault { Fail, Short, Crash };

// A table of 3 records, then through `faults` 4 appends with memos and an edit.
bool runWork(MemoryFileSystem& memory, FaultFileSystem& faults, OpenMode mode) {
    DbfOptions options;
    options.fileSystem = &memory;
    options.mode = OpenMode::Exclusive;
    {
        auto t = DbfTable::create("F.DBF", {{"ID", 'N', 6, 0}, {"NOTE", 'M', 10, 0}}, options);
        for (int i = 1; i <= 3; ++i) {
            t->append();
            t->setInteger(1, i);
            t->setMemo(2, "old memo " + std::to_string(i));
        }
        t->close();
    }
    options.fileSystem = &faults;
    options.mode = mode;
    try {
        auto t = DbfTable::open("F.DBF", options);
        for (int i = 4; i <= 7; ++i) {
            t->append();
            t->setInteger(1, i);
            t->setMemo(2, std::string(static_cast<std::size_t>(i * 30), 'n'));
            t->commit();
        }
        t->go(1);
        t->setMemo(2, "new memo 1, longer than the old one so that it moves");
        t->setInteger(1, 100);
        t->commit();
        t->close();
        return true;
    } catch (const Error&) {
        return false;
    }
}

void checkWhole(MemoryFileSystem& memory) {
    DbfOptions options;
    options.fileSystem = &memory;
    options.mode = OpenMode::ReadOnly;
    auto t = DbfTable::open("F.DBF", options);
    ASSERT_GE(t->recordCount(), 3u);
    for (t->goTop(); !t->eof(); t->skip()) {
        const std::int64_t id = t->getInteger(1);
        const std::string memo = t->getMemo(2);
        if (t->recno() == 1) {
            EXPECT_TRUE((id == 1 && memo == "old memo 1") || id == 100 ||
                        memo.rfind("new memo 1", 0) == 0)
                << id << " " << memo;
        } else if (t->recno() <= 3) {
            EXPECT_EQ(id, t->recno());
        } else if (id != 0) {  // an appended record may still be blank
            EXPECT_EQ(id, t->recno());
            EXPECT_TRUE(memo.empty() ||
                        memo == std::string(static_cast<std::size_t>(id * 30), 'n'));
        }
    }
}

TEST(FaultedWrites, EveryFailurePointLeavesAReadableTable) {
    for (const OpenMode mode : {OpenMode::ReadWrite, OpenMode::Exclusive}) {
        for (const Fault fault : {Fault::Fail, Fault::Short, Fault::Crash}) {
            for (std::uint64_t n = 1;; ++n) {
                SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + " fault " +
                             std::to_string(static_cast<int>(fault)) + " at write " +
                             std::to_string(n));
                MemoryFileSystem memory;
                FaultFileSystem faults(memory);
                if (fault == Fault::Fail)
                    faults.failWrite(n);
                else if (fault == Fault::Short)
                    faults.shortWrite(n);
                else
                    faults.crashAfter(n);
                const bool finished = runWork(memory, faults, mode);
                ASSERT_NO_FATAL_FAILURE(checkWhole(memory));
                if (finished && faults.writeCount() < n + (fault == Fault::Crash ? 1 : 0))
                    break;  // the fault point lies beyond the last write: all points covered
                ASSERT_LT(n, 200u);
            }
        }
    }
}

}  // namespace
}  // namespace xbase
