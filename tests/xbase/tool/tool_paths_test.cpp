// xbase-tool as a user runs it from a shell: paths on the command line are relative to the
// current folder, and an --index file that does not exist stops the run unless an operation
// creates it.
#include <gtest/gtest.h>

#include "tool_support.h"

namespace xbase {
namespace {

using tool_test::ToolRun;

class ToolPaths : public ::testing::Test {
  protected:
    ToolPaths() : dir_("tool-paths") {
        std::filesystem::create_directories(dir_ / "data");
        dir_.write("fields.json", R"([{"name":"NAME","type":"C","len":10}])");
        dir_.write("append.jsonl", R"({"op":"append","fields":{"NAME":"ANA"}})"
                                   "\n");
        dir_.write("make-index.jsonl",
                   R"({"op":"create-tag","index":"X.CDX","tag":"NAME","key":"NAME"})"
                   "\n");
        EXPECT_EQ(tool("create data/T.DBF --kind cdx --fields fields.json").status, 0);
    }

    ToolRun tool(const std::string& arguments) { return dir_.run(arguments); }

    tool_test::ToolFolder dir_;
};

TEST_F(ToolPaths, MissingIndexFileIsAnErrorAndNothingIsApplied) {
    for (const char* index : {"data/MISSING.CDX", "X.CDX"}) {
        SCOPED_TRACE(index);
        const ToolRun run = tool(std::string("apply data/T.DBF append.jsonl --index ") + index);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.err.find("not found"), std::string::npos) << run.err;
        EXPECT_EQ(tool("dump data/T.DBF").out, "");
    }
}

TEST_F(ToolPaths, IndexPathsAreRelativeToTheCurrentFolder) {
    // The operation names its file beside the table; --index names the same file from here.
    const ToolRun made = tool("apply data/T.DBF make-index.jsonl --index data/X.CDX");
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_TRUE(std::filesystem::exists(dir_ / "data" / "X.CDX"));

    const ToolRun appended = tool("apply data/T.DBF append.jsonl --index data/X.CDX");
    ASSERT_EQ(appended.status, 0) << appended.err;
    const ToolRun keys = tool("keys data/T.DBF --tag NAME --index data/X.CDX");
    ASSERT_EQ(keys.status, 0) << keys.err;
    EXPECT_NE(keys.out.find("[1,"), std::string::npos) << keys.out;

    // The bare name is looked for here, not beside the table.
    EXPECT_EQ(tool("keys data/T.DBF --tag NAME --index X.CDX").status, 1);
}

}  // namespace
}  // namespace xbase
