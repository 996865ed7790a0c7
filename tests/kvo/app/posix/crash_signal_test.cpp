// A fatal signal leaves a crash report written from the signal handler.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "../crash_folder.h"
#include "kvo/app/crash_report.h"

namespace kvo {
namespace {

TEST(CrashReportDeathTest, AFatalSignalLeavesAReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path signalled = test::freshFolder("kvo-crash-signal");
    // The child installs the handlers and raises SIGSEGV; the handler must write the report and
    // print its path to stderr before the process dies.
    EXPECT_DEATH(
        {
            installCrashHandlers(signalled, "7.0");
            std::raise(SIGSEGV);
        },
        "crash report: .*kvo-crash-");
    const std::string text = test::onlyReportIn(signalled);
    // The Version line is followed directly by the Failure line, which names the signal.
    EXPECT_NE(text.find("Version: 7.0\nFailure: SIGSEGV"), std::string::npos) << text;
    EXPECT_NE(text.find("Stack:\n"), std::string::npos);
    std::filesystem::remove_all(signalled);
}

}  // namespace
}  // namespace kvo
