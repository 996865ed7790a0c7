// An invalid memory access (a structured exception nothing handles) and abort() leave a crash
// report whose stack names the program's own frames by module and offset.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../crash_folder.h"
#include "kvo/app/crash_report.h"

namespace kvo {
namespace {

// Not inlined, so that its frame is on the stack the report shows.
[[gnu::noinline]] void writeThroughNull(volatile int* where) {
    *where = 7;
}

TEST(CrashReportDeathTest, AnInvalidMemoryAccessLeavesAReportWithTheStack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path folder = test::freshFolder("kvo-crash-access");
    EXPECT_DEATH(
        {
            installCrashHandlers(folder, "7.0");
            writeThroughNull(nullptr);
        },
        "crash report: .*kvo-crash-");
    const std::string text = test::onlyReportIn(folder);
    EXPECT_NE(text.find("Version: 7.0\nFailure: exception 0xc0000005 (invalid memory access)"),
              std::string::npos)
        << text;
    // The failing function's frame first, then its callers in the test program.
    EXPECT_NE(text.find("Stack:\n  test_kvo_app.exe+0x"), std::string::npos) << text;
    std::filesystem::remove_all(folder);
}

TEST(CrashReportDeathTest, AnAbortLeavesAReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path folder = test::freshFolder("kvo-crash-abort");
    EXPECT_DEATH(
        {
            installCrashHandlers(folder, "7.0");
            std::abort();
        },
        "crash report: .*kvo-crash-");
    const std::string text = test::onlyReportIn(folder);
    EXPECT_NE(text.find("Failure: SIGABRT (abort)"), std::string::npos) << text;
    EXPECT_NE(text.find("test_kvo_app.exe+0x"), std::string::npos) << text;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kvo
