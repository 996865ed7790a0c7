// Two xbase-tool processes appending to one shared table at the same time, on every platform:
// the sharing of open files and the byte-range locks between two programs, with every record
// and memo text arriving under the right count.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "../io/temp_dir.h"
#include "../support/run_program.h"

namespace xbase {
namespace {

// Each writer appends this many records, so the table should end with 2 × 60 = 120.
constexpr int kPerWriter = 60;

TEST(ToolSharedWriters, TwoProgramsAppendingAtOnceLoseNothing) {
    testing::TempDir dir("tool-shared-writers");
    // NOTE is a memo field, so every append also writes memo text beside the table.
    std::ofstream(dir / "fields.json")
        << R"([{"name":"ID","type":"N","len":8},{"name":"NOTE","type":"M","len":10}])";
    for (int writer = 1; writer <= 2; ++writer) {
        std::ofstream ops(dir / ("ops" + std::to_string(writer) + ".jsonl"));
        for (int i = 1; i <= kPerWriter; ++i) {
            // Writer 1 gets IDs 1001–1060 and writer 2 gets 2001–2060, so the two sets never
            // overlap and a lost or doubled record changes the count.
            const int id = writer * 1000 + i;
            ops << R"({"op":"append","fields":{"ID":)" << id << R"(,"NOTE":"note )" << id
                << R"("}})"
                << "\n";
        }
    }
    ASSERT_EQ(
        testing::runProgram(
            XBASE_TOOL, {"create", "T.DBF", "--kind", "cdx", "--fields", "fields.json"}, dir.path())
            .status,
        0);

    testing::ProgramRun runs[2];
    // The second program runs on its own thread while the first runs here, so both apply to T.DBF
    // at the same time.
    std::thread second([&] {
        runs[1] = testing::runProgram(XBASE_TOOL, {"apply", "T.DBF", "ops2.jsonl"}, dir.path());
    });
    runs[0] = testing::runProgram(XBASE_TOOL, {"apply", "T.DBF", "ops1.jsonl"}, dir.path());
    second.join();
    for (const auto& run : runs)
        ASSERT_EQ(run.status, 0) << run.err;

    const testing::ProgramRun dump = testing::runProgram(XBASE_TOOL, {"dump", "T.DBF"}, dir.path());
    ASSERT_EQ(dump.status, 0) << dump.err;
    std::set<std::string> seen;
    std::size_t lines = 0;
    for (std::size_t at = 0, end; (end = dump.out.find('\n', at)) != std::string::npos;
         at = end + 1) {
        const std::string line = dump.out.substr(at, end - at);
        ++lines;
        const auto id = line.find("\"ID\":");
        ASSERT_NE(id, std::string::npos) << line;
        // Takes the text between `"ID":` (5 characters) and the next comma or brace, e.g. "1001".
        const std::string number = line.substr(id + 5, line.find_first_of(",}", id) - id - 5);
        // The memo text must carry the same number, so a note stored under the wrong record fails.
        EXPECT_NE(line.find("\"note " + number + "\""), std::string::npos) << line;
        seen.insert(number);
    }
    // The line count and the distinct-ID count must both be 120: no record lost and none
    // duplicated.
    EXPECT_EQ(lines, 2u * kPerWriter);
    EXPECT_EQ(seen.size(), 2u * kPerWriter);
}

}  // namespace
}  // namespace xbase
