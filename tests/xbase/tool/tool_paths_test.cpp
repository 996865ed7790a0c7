// xbase-tool as a user runs it from a shell: paths on the command line are relative to the
// current folder, and an --index file that does not exist stops the run unless an operation
// creates it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../io/temp_dir.h"
#include "../support/run_program.h"
#include "xbase/io/utf8_path.h"

namespace xbase {
namespace {

using testing::ProgramRun;

class ToolPaths : public ::testing::Test {
  protected:
    ToolPaths() : dir_("tool-paths") {
        std::filesystem::create_directories(dir_ / "data");
        write("fields.json", R"([{"name":"NAME","type":"C","len":10}])");
        write("append.jsonl", R"({"op":"append","fields":{"NAME":"ANA"}})"
                              "\n");
        write("make-index.jsonl", R"({"op":"create-tag","index":"X.CDX","tag":"NAME","key":"NAME"})"
                                  "\n");
        EXPECT_EQ(tool({"create", "data/T.DBF", "--kind", "cdx", "--fields", "fields.json"}).status,
                  0);
    }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    // Runs xbase-tool with `arguments` in the test's folder.
    ProgramRun tool(const std::vector<std::string>& arguments) {
        return testing::runProgram(XBASE_TOOL, arguments, dir_.path());
    }

    xbase::testing::TempDir dir_;
};

TEST_F(ToolPaths, MissingIndexFileIsAnErrorAndNothingIsApplied) {
    for (const char* index : {"data/MISSING.CDX", "X.CDX"}) {
        SCOPED_TRACE(index);
        const ProgramRun run = tool({"apply", "data/T.DBF", "append.jsonl", "--index", index});
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.err.find("not found"), std::string::npos) << run.err;
        EXPECT_EQ(tool({"dump", "data/T.DBF"}).out, "");
    }
}

TEST_F(ToolPaths, IndexPathsAreRelativeToTheCurrentFolder) {
    // The operation names its file beside the table; --index names the same file from here.
    const ProgramRun made =
        tool({"apply", "data/T.DBF", "make-index.jsonl", "--index", "data/X.CDX"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_TRUE(std::filesystem::exists(dir_ / "data" / "X.CDX"));

    const ProgramRun appended =
        tool({"apply", "data/T.DBF", "append.jsonl", "--index", "data/X.CDX"});
    ASSERT_EQ(appended.status, 0) << appended.err;
    const ProgramRun keys = tool({"keys", "data/T.DBF", "--tag", "NAME", "--index", "data/X.CDX"});
    ASSERT_EQ(keys.status, 0) << keys.err;
    EXPECT_NE(keys.out.find("[1,"), std::string::npos) << keys.out;

    // The bare name is looked for here, not beside the table.
    EXPECT_EQ(tool({"keys", "data/T.DBF", "--tag", "NAME", "--index", "X.CDX"}).status, 1);
}

// Names with Č, Š and Ž on the command line reach the files as they are, index included.
TEST_F(ToolPaths, NamesWithCaronLettersOnTheCommandLine) {
    std::filesystem::create_directories(dir_ / "data" / xbase::pathFromUtf8("Šifre Čž"));
    const std::string table = "data/Šifre Čž/Računi.DBF";
    ASSERT_EQ(tool({"create", table, "--kind", "cdx", "--fields", "fields.json"}).status, 0);
    write("index.jsonl", R"({"op":"create-tag","index":"Računi.CDX","tag":"NAME","key":"NAME"})"
                         "\n");
    const ProgramRun made = tool({"apply", table, "index.jsonl"});
    ASSERT_EQ(made.status, 0) << made.err;
    const ProgramRun appended = tool({"apply", table, "append.jsonl"});
    ASSERT_EQ(appended.status, 0) << appended.err;
    EXPECT_TRUE(
        std::filesystem::exists(dir_ / "data" / xbase::pathFromUtf8("Šifre Čž/Računi.CDX")));
    const ProgramRun keys = tool({"keys", table, "--tag", "NAME"});
    ASSERT_EQ(keys.status, 0) << keys.err;
    EXPECT_NE(keys.out.find("[1,"), std::string::npos) << keys.out;
}

}  // namespace
}  // namespace xbase
