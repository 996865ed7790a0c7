// Several xbase-tool runs writing one shared table at once: each waits for the locks the other
// holds (a transaction keeps its locks until it commits) instead of giving up, and the table
// and its index come out whole, also when --index names the structural file that opens with
// the table anyway.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tool_support.h"
#include "xbase/dbf/dbf_table.h"

namespace xbase {
namespace {

using tool_test::RunningTool;
using tool_test::ToolRun;

class ToolWriters : public ::testing::TestWithParam<LockFamily> {
  protected:
    ToolWriters() : dir_("tool-writers-" + kind()) {
        dir_.write("fields.json", R"([{"name":"CTRL","type":"C","len":6},)"
                                  R"({"name":"NAZI","type":"C","len":30},)"
                                  R"({"name":"KOLI","type":"N","len":10,"dec":0}])");
        EXPECT_EQ(tool("create DELI.DBF --kind " + kind() + " --fields fields.json").status, 0);
        std::string setup =
            R"({"op":"create-tag","index":")" + index() + R"(","tag":"CTRL","key":"CTRL"})" + "\n";
        for (int i = 1; i <= kSetupRecords; ++i)
            setup += append("S", i);
        dir_.write("setup.jsonl", setup);
        const ToolRun made = tool("apply DELI.DBF setup.jsonl --kind " + kind());
        EXPECT_EQ(made.status, 0) << made.err;
    }

    std::string kind() const { return GetParam() == LockFamily::Nsx ? "nsx" : "cdx"; }
    // The structural index.
    std::string index() const { return GetParam() == LockFamily::Nsx ? "DELI.NSX" : "DELI.CDX"; }
    static std::string append(const std::string& writer, int i) {
        return R"({"op":"append","fields":{"CTRL":")" + writer + std::to_string(10000 + i) +
               R"(","NAZI":"by )" + writer + R"(","KOLI":)" + std::to_string(i) + "}}\n";
    }
    static std::string edit(int recno, const std::string& name) {
        return R"({"op":"edit","recno":)" + std::to_string(recno) + R"(,"fields":{"NAZI":")" +
               name + R"("}})" + "\n";
    }
    ToolRun tool(const std::string& arguments) { return dir_.run(arguments); }
    // The table's records, as dump prints them (one line each).
    std::size_t records() {
        const std::string out = tool("dump DELI.DBF").out;
        return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
    }
    DbfOptions sharedOptions() const {
        DbfOptions o;
        o.family = GetParam();
        o.codePage = CodePage::Cp1250;  // as the tool opens it without --oem
        return o;
    }

    static constexpr int kSetupRecords = 10;
    tool_test::ToolFolder dir_;
};

// Two writers append and edit the same records at once, in transactions of 12 operations,
// naming the structural index with --index as well.
TEST_P(ToolWriters, TwoWritersOnTheSameRecordsBothFinish) {
    constexpr int kAppends = 60;
    for (const std::string writer : {"A", "B"}) {
        std::string ops;
        for (int i = 1; i <= kAppends; ++i) {
            ops += append(writer, i);
            if (i % 3 == 0)
                ops += edit(i / 3 % kSetupRecords + 1, writer + std::to_string(i));
        }
        dir_.write(writer + ".jsonl", ops);
    }
    const std::string options =
        " --index " + index() + " --kind " + kind() + " --batch 12 --durable process --wait 20000";
    RunningTool a = dir_.start("apply DELI.DBF A.jsonl" + options, "a");
    RunningTool b = dir_.start("apply DELI.DBF B.jsonl" + options, "b");
    const ToolRun ranA = a.wait();
    const ToolRun ranB = b.wait();
    EXPECT_EQ(ranA.status, 0) << ranA.err;
    EXPECT_EQ(ranB.status, 0) << ranB.err;

    EXPECT_EQ(records(), std::size_t{kSetupRecords + 2 * kAppends});
    const ToolRun verified = tool("verify DELI.DBF --kind " + kind());
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_NE(verified.out.find(R"("keys_match_records":true)"), std::string::npos) << verified.out;
    EXPECT_EQ(verified.out.find(R"("keys_match_records":false)"), std::string::npos)
        << verified.out;
}

// A record another program holds is waited for, up to --wait; past it the run fails and
// changes nothing.
TEST_P(ToolWriters, RecordHeldByAnotherProgramIsWaitedForUpToTheLimit) {
    dir_.write("edit.jsonl", edit(1, "TOOL"));
    auto holder = DbfTable::open(dir_ / "DELI.DBF", sharedOptions());
    holder->go(1);
    holder->edit();  // locks record 1

    const ToolRun refused = tool("apply DELI.DBF edit.jsonl --wait 100");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("record 1"), std::string::npos) << refused.err;
    holder->commit();
    holder->go(1);
    EXPECT_EQ(holder->getText(2), "by S");

    for (const char* batch : {"", " --batch 1"}) {
        SCOPED_TRACE(std::string("options:") + batch);
        holder->go(1);
        holder->edit();
        RunningTool waiting =
            dir_.start(std::string("apply DELI.DBF edit.jsonl --wait 60000") + batch);
        // Long enough for the tool to come to the lock; the test holds regardless of timing.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder->commit();
        const ToolRun ran = waiting.wait();
        EXPECT_EQ(ran.status, 0) << ran.err;
        holder->go(1);
        EXPECT_EQ(holder->getText(2), "TOOL");
        // Back for the next round.
        holder->setText(2, "by S");
        holder->commit();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ToolWriters, ::testing::Values(LockFamily::Cdx, LockFamily::Nsx),
                         [](const ::testing::TestParamInfo<LockFamily>& param) {
                             return std::string(param.param == LockFamily::Nsx ? "nsx" : "cdx");
                         });

}  // namespace
}  // namespace xbase
