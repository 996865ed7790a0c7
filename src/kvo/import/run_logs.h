#pragma once
// The end of a run: the summary text and the two log files, "PRENOS_<stamp>.log" (the run
// log) and "PRENOS_NAPAKE_<stamp>.log" (the error list), Windows-1250 text with CR LF line
// ends, the stamp being the date and time as YYYYMMDDhhnnss.

#include <filesystem>
#include <string>
#include <vector>

#include "kvo/store/run_state.h"
#include "xbase/date.h"
#include "xbase/file.h"

namespace kvo {

// "Prenos podatkov je končan.\r\rDodano:\r\rStranke: 3\rDelavci: 0..." with a final "\r".
std::string summaryText(const RunState& run);

// "20240315143005" for 15.03.2024 at 14:30:05 (`time` as "hh:nn:ss").
std::string logStamp(xbase::Date today, const std::string& time);

struct LogFiles {
    std::filesystem::path runLog;
    std::filesystem::path errorLog;
};
// Writes both files into `folder`; the error file is written also when the list is empty.
LogFiles writeLogFiles(xbase::FileSystem& fs, const std::filesystem::path& folder,
                       const std::string& stamp, const RunState& run);

}  // namespace kvo
