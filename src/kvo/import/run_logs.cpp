#include "kvo/import/run_logs.h"

#include "xbase/codepage/codepage.h"

namespace kvo {

namespace {

constexpr const char* kCounterLabels[] = {
    "Stranke: ",    "Delavci: ",   "Računi : ",       "Stroški: ",      "Dobavnice: ",
    "Predračuni: ", "Trošarina: ", "Potni nalogi : ", "Žiro računi : ", "Stroškovna mesta : "};

void writeLines(xbase::FileSystem& fs, const std::filesystem::path& path,
                const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += xbase::fromUtf8(line, xbase::CodePage::Cp1250) + "\r\n";
    auto file = fs.create(path, xbase::OpenMode::ReadWrite);
    if (!bytes.empty())
        file->writeAt(0, bytes.data(), bytes.size());
    file->sync();
}

}  // namespace

std::string summaryText(const RunState& run) {
    std::string text = "Prenos podatkov je končan.\r\rDodano:\r\r";
    for (std::size_t i = 0; i < run.counters.size(); ++i)
        text +=
            (i == 0 ? "" : "\r") + std::string(kCounterLabels[i]) + std::to_string(run.counters[i]);
    return text + "\r";
}

std::string logStamp(xbase::Date today, const std::string& time) {
    std::string stamp = today.dtos();
    for (char c : time) {
        if (c != ':')
            stamp += c;
    }
    return stamp;
}

LogFiles writeLogFiles(xbase::FileSystem& fs, const std::filesystem::path& folder,
                       const std::string& stamp, const RunState& run) {
    LogFiles out{folder / ("PRENOS_" + stamp + ".log"),
                 folder / ("PRENOS_NAPAKE_" + stamp + ".log")};
    writeLines(fs, out.runLog, run.runLog);
    writeLines(fs, out.errorLog, run.errors);
    return out;
}

}  // namespace kvo
