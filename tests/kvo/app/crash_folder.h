#pragma once
// What the crash report tests share: a fresh folder for the reports of one test and the one
// report a crashed child left in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kvo::test {

inline std::string readReport(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of the one report a crashed child left in `dir`, or what was found instead.
inline std::string onlyReportIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> reports;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        reports.push_back(entry.path());
    if (reports.size() != 1)
        return "expected one report, found " + std::to_string(reports.size());
    EXPECT_EQ(reports[0].filename().string().rfind("kvo-crash-", 0), 0u);
    return readReport(reports[0]);
}

inline std::filesystem::path freshFolder(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace kvo::test
