#include "kvo/app/crash_report.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace kvo {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The one report a crashed child left in `dir`.
std::string onlyReportIn(const fs::path& dir) {
    std::vector<fs::path> reports;
    for (const auto& entry : fs::directory_iterator(dir))
        reports.push_back(entry.path());
    if (reports.size() != 1)
        return "expected one report, found " + std::to_string(reports.size());
    EXPECT_EQ(reports[0].filename().string().rfind("kvo-crash-", 0), 0u);
    return readFile(reports[0]);
}

fs::path freshFolder(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(CrashReportTest, ReportNamesTimeVersionFailureAndStack) {
    const fs::path dir = freshFolder("kvo-crash-report-test");
    // 2026-03-01 07:08:09 UTC
    const fs::path report = writeCrashReport(dir, "1.2.3", "disk on fire", 1772348889);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.parent_path(), dir);
    EXPECT_EQ(report.filename().string().rfind("kvo-crash-20260301-070809-", 0), 0u);
    const std::string text = readFile(report);
    EXPECT_NE(text.find("Time: 2026-03-01 07:08:09 UTC"), std::string::npos) << text;
    EXPECT_NE(text.find("Version: 1.2.3"), std::string::npos);
    EXPECT_NE(text.find("Failure: disk on fire"), std::string::npos);
    EXPECT_NE(text.find("Stack:\n  "), std::string::npos);
    EXPECT_TRUE(writeCrashReport(dir / "missing" / "folder", "1", "x").empty());
    fs::remove_all(dir);
}

TEST(CrashReportTest, DescribesTheExceptionInFlight) {
    try {
        throw std::runtime_error("no such table");
    } catch (...) {
        EXPECT_EQ(describeCurrentException(),
                  "unhandled exception std::runtime_error: no such table");
    }
    try {
        throw 42;
    } catch (...) {
        EXPECT_EQ(describeCurrentException(), "unhandled exception of an unknown type");
    }
}

// An exception that meets a noexcept boundary: std::terminate, as when it leaves the event loop.
void throwThroughNoexcept() {
    const std::function<void()> fail = [] { throw std::logic_error("lost partner code"); };
    [&fail]() noexcept { fail(); }();
}

TEST(CrashReportDeathTest, AnEscapedExceptionAndAFatalSignalLeaveAReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path thrown = freshFolder("kvo-crash-thrown");
    EXPECT_DEATH(
        {
            installCrashHandlers(thrown, "7.0");
            throwThroughNoexcept();
        },
        "crash report: .*kvo-crash-");
    std::string text = onlyReportIn(thrown);
    EXPECT_NE(text.find("Failure: unhandled exception std::logic_error: lost partner code"),
              std::string::npos)
        << text;

    const fs::path signalled = freshFolder("kvo-crash-signal");
    EXPECT_DEATH(
        {
            installCrashHandlers(signalled, "7.0");
            std::raise(SIGSEGV);
        },
        "crash report: .*kvo-crash-");
    text = onlyReportIn(signalled);
    EXPECT_NE(text.find("Version: 7.0\nFailure: SIGSEGV"), std::string::npos) << text;
    EXPECT_NE(text.find("Stack:\n"), std::string::npos);
    fs::remove_all(thrown);
    fs::remove_all(signalled);
}

}  // namespace
}  // namespace kvo
