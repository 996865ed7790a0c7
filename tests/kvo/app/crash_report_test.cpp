/*
 * Checks the crash report writer directly and through its installed handlers. writeCrashReport is
 * given a folder, version, failure text and a Unix time, and returns the report's path, or an
 * empty path when it cannot write. describeCurrentException is called inside catch blocks to see
 * how it names the exception in flight. The death test installs the handlers only in the child
 * process, lets an exception reach std::terminate there, and then reads from the parent the single
 * report the child left.
 */
#include "kvo/app/crash_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "crash_folder.h"

namespace kvo {
namespace {

namespace fs = std::filesystem;

using test::freshFolder;
using test::onlyReportIn;

TEST(CrashReportTest, ReportNamesTimeVersionFailureAndStack) {
    const fs::path dir = freshFolder("kvo-crash-report-test");
    // 2026-03-01 07:08:09 UTC
    const fs::path report = writeCrashReport(dir, "1.2.3", "disk on fire", 1772348889);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.parent_path(), dir);
    // The name starts with the UTC time of the given timestamp; something follows it, so the test
    // checks only the prefix.
    EXPECT_EQ(report.filename().string().rfind("kvo-crash-20260301-070809-", 0), 0u);
    const std::string text = test::readReport(report);
    EXPECT_NE(text.find("Time: 2026-03-01 07:08:09 UTC"), std::string::npos) << text;
    EXPECT_NE(text.find("Version: 1.2.3"), std::string::npos);
    EXPECT_NE(text.find("Failure: disk on fire"), std::string::npos);
    EXPECT_NE(text.find("Stack:\n  "), std::string::npos);
    // A folder that does not exist yields an empty path instead of an exception.
    EXPECT_TRUE(writeCrashReport(dir / "missing" / "folder", "1", "x").empty());
    fs::remove_all(dir);
}

TEST(CrashReportTest, DescribesTheExceptionInFlight) {
    try {
        throw std::runtime_error("no such table");
    } catch (...) {
        // Only valid inside a handler: the text gives the exception's type and its what() message.
        EXPECT_EQ(describeCurrentException(),
                  "unhandled exception std::runtime_error: no such table");
    }
    try {
        throw 42;
    } catch (...) {
        // A thrown value that is not a std::exception has no type name or message to report.
        EXPECT_EQ(describeCurrentException(), "unhandled exception of an unknown type");
    }
}

// An exception that meets a noexcept boundary: std::terminate, as when it leaves the event loop.
void throwThroughNoexcept() {
    const std::function<void()> fail = [] { throw std::logic_error("lost partner code"); };
    // The exception cannot leave the noexcept lambda, so the runtime calls std::terminate without
    // unwinding to any caller, and only a terminate handler can see it.
    [&fail]() noexcept { fail(); }();
}

TEST(CrashReportDeathTest, AnEscapedExceptionLeavesAReport) {
    // In the threadsafe style the child runs the test binary again for this test alone instead of
    // forking a copy of the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path thrown = freshFolder("kvo-crash-thrown");
    // The handlers are installed only in the child, so the parent process keeps its own; the
    // pattern has to match what the child writes to stderr before it dies.
    EXPECT_DEATH(
        {
            installCrashHandlers(thrown, "7.0");
            throwThroughNoexcept();
        },
        "crash report: .*kvo-crash-");
    // The report outlives the child, so the parent checks its contents.
    const std::string text = onlyReportIn(thrown);
    EXPECT_NE(text.find("Failure: unhandled exception std::logic_error: lost partner code"),
              std::string::npos)
        << text;
    fs::remove_all(thrown);
}

}  // namespace
}  // namespace kvo
