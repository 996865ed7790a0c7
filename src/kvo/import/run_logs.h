#pragma once
// The end of a run: the summary text and the two log files, "PRENOS_<stamp>.log" (the run
// log) and "PRENOS_NAPAKE_<stamp>.log" (the error list), Windows-1250 text with CR LF line
// ends, the stamp being the date and time as YYYYMMDDhhnnss.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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

// The first of `stamp`, `stamp`_2, `stamp`_3 ... under which no log file of a run (either of the
// two, names led by `prefix`) lies in `folder`, so that a log once written is never replaced
// (two runs may end, or one start and another end, in the same second). `reusable` may accept
// an existing error list as one the caller itself left in an earlier, stopped try.
std::string freeLogStamp(xbase::FileSystem& fs, const std::filesystem::path& folder,
                         const std::string& stamp, const std::string& prefix = "",
                         const std::function<bool(const std::filesystem::path&)>& reusable = {});

// Held on the first byte past this offset of a run log spool by its run, for as long as it
// lives: a spool nobody holds belongs to a run that stopped before its end.
inline constexpr std::uint64_t kRunLogOwnerLock = 0x10000000000ull;

// The run log on its way to its file: lines go to "<folder>/PRENOS_<stamp>.part" as they come
// (or "PRENOS_<stamp>_2.part" ... when another run's spool has that name)
// (the last one held back while progress may still replace it), so a run of any length keeps
// no log in memory and a run that is killed leaves its log up to then; finish() gives the file
// its final name.
class RunLogSpool {
  public:
    // `fs` must outlive the spool. The file is created at the first line. `prefix` goes before
    // the file's name (a dry run's logs are told apart by it).
    RunLogSpool(xbase::FileSystem& fs, std::filesystem::path folder, const std::string& stamp,
                const std::string& prefix = "");
    ~RunLogSpool();

    void append(const std::string& line);
    void replaceLast(const std::string& line);
    // Writes what is held back and renames the file to `path` (an empty file when no line came).
    void finish(const std::filesystem::path& path);
    // Removes the file: the run ended before it had log files to write.
    void discard() noexcept;

  private:
    void write(const std::string& line);
    void flush();

    xbase::FileSystem& fs_;
    std::filesystem::path path_;
    std::unique_ptr<xbase::File> file_;
    std::uint64_t size_ = 0;
    std::string buffer_;
    std::optional<std::string> pending_;
};

struct LogFiles {
    std::filesystem::path runLog;
    std::filesystem::path errorLog;
    std::string stamp;  // in both names: `stamp` of writeLogFiles, or a free one after it
};
// Finishes the run log into `folder` and writes the error list beside it (also when empty),
// both names led by `prefix`, under the first free stamp from `stamp` on (freeLogStamp).
LogFiles writeLogFiles(xbase::FileSystem& fs, const std::filesystem::path& folder,
                       const std::string& stamp, RunLogSpool& runLog, const RunState& run,
                       const std::string& prefix = "");

}  // namespace kvo
