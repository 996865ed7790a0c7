/*
 * Writes the run's log files, in code page 1250 with CRLF line ends. While the run goes,
 * RunLogSpool writes the log lines into a ".part" file and holds the last line back so progress
 * can replace it. At the end it renames that file to the final log. writeLogFiles picks a stamp
 * that no earlier log uses, finishes the spool under that name and writes the error log beside it.
 * summaryText builds the closing summary from the run's counters.
 */
#include "kvo/import/run_logs.h"

#include <chrono>
#include <thread>

#include "xbase/codepage/codepage.h"
#include "xbase/error.h"

namespace kvo {

namespace {

// The labels are indexed by counter position, so the run must have no more counters than there are
// labels.
constexpr const char* kCounterLabels[] = {
    "Stranke: ",    "Delavci: ",   "Računi : ",       "Stroški: ",      "Dobavnice: ",
    "Predračuni: ", "Trošarina: ", "Potni nalogi : ", "Žiro računi : ", "Stroškovna mesta : "};

void writeLines(xbase::FileSystem& fs, const std::filesystem::path& path,
                const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += xbase::fromUtf8(line, xbase::CodePage::Cp1250) + "\r\n";
    auto file = fs.create(path, xbase::OpenMode::ReadWrite);
    // An empty error list still creates the file, with nothing written to it.
    if (!bytes.empty())
        file->writeAt(0, bytes.data(), bytes.size());
    file->sync();
}

}  // namespace

std::string summaryText(const RunState& run) {
    // The summary's lines are separated by "\r".
    std::string text = "Prenos podatkov je končan.\r\rDodano:\r\r";
    for (std::size_t i = 0; i < run.counters.size(); ++i)
        text +=
            (i == 0 ? "" : "\r") + std::string(kCounterLabels[i]) + std::to_string(run.counters[i]);
    return text + "\r";
}

std::string logStamp(xbase::Date today, const std::string& time) {
    // For example, time "14:05:09" gives the date's dtos() text followed by "140509".
    std::string stamp = today.dtos();
    for (char c : time) {
        if (c != ':')
            stamp += c;
    }
    return stamp;
}

std::string freeLogStamp(xbase::FileSystem& fs, const std::filesystem::path& folder,
                         const std::string& stamp, const std::string& prefix,
                         const std::function<bool(const std::filesystem::path&)>& reusable) {
    // The first candidate is the bare stamp, then "_2", "_3" and so on. A candidate is skipped
    // when its run log exists, or when its error log exists and reusable does not accept it.
    for (int n = 1;; ++n) {
        const std::string candidate = stamp + (n == 1 ? "" : "_" + std::to_string(n));
        if (fs.find(folder / (prefix + "PRENOS_" + candidate + ".log")))
            continue;
        const auto errors = fs.find(folder / (prefix + "PRENOS_NAPAKE_" + candidate + ".log"));
        if (errors && !(reusable && reusable(*errors)))
            continue;
        return candidate;
    }
}

RunLogSpool::RunLogSpool(xbase::FileSystem& fs, std::filesystem::path folder,
                         const std::string& stamp, const std::string& prefix)
    : fs_(fs), path_(std::move(folder) / (prefix + "PRENOS_" + stamp + ".part")) {}

RunLogSpool::~RunLogSpool() {
    if (!file_)
        return;
    try {
        // The destructor swallows exceptions, so a failing flush cannot escape it.
        flush();
    } catch (...) {
    }
}

void RunLogSpool::write(const std::string& line) {
    buffer_ += xbase::fromUtf8(line, xbase::CodePage::Cp1250);
    buffer_ += "\r\n";
    // Each whole line reaches the file as soon as it is written.
    flush();
}

void RunLogSpool::flush() {
    if (!file_) {
        // Another run's spool of the same second stays its own.
        const std::filesystem::path wanted = path_;
        for (int n = 2; fs_.find(path_); ++n) {
            // For example, "PRENOS_X.part" becomes "PRENOS_X_2.part", then "_3", until the name is
            // free.
            path_ = wanted.parent_path() / (wanted.stem().string() + "_" + std::to_string(n) +
                                            wanted.extension().string());
        }
        // Another run's search for stopped runs removes a spool that holds no whole line yet
        // and that nobody holds, and may come upon ours between its making and our lock. It
        // holds the lock while it removes the file: once we hold the lock, the file is ours
        // if it still has its name; else it is made again.
        for (int attempt = 1; !file_; ++attempt) {
            auto made = fs_.create(path_, xbase::OpenMode::ReadWrite);
            if (made->tryLock(kRunLogOwnerLock, 1, true) && fs_.find(path_))
                file_ = std::move(made);
            else if (attempt >= 100)
                throw xbase::Error(path_.string(), "cannot hold the run log spool");
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (buffer_.empty())
        return;
    // size_ is the running end of what this spool has written, so each write appends to it.
    file_->writeAt(size_, buffer_.data(), buffer_.size());
    size_ += buffer_.size();
    buffer_.clear();
}

void RunLogSpool::append(const std::string& line) {
    // The line held back is written only when a newer line arrives. A line that replaceLast()
    // overwrote is never written.
    if (pending_)
        write(*pending_);
    pending_ = line;
}

void RunLogSpool::replaceLast(const std::string& line) {
    pending_ = line;
}

void RunLogSpool::finish(const std::filesystem::path& path) {
    if (pending_)
        write(*pending_);
    pending_.reset();
    // flush() makes the file if no line made it yet, so even an empty log exists before the
    // rename.
    flush();
    file_->sync();
    file_.reset();
    fs_.rename(path_, path);
}

void RunLogSpool::discard() noexcept {
    pending_.reset();
    buffer_.clear();
    if (!file_)
        return;
    file_.reset();
    try {
        // The spool is removed only when it was made, and failures are ignored to keep discard()
        // noexcept.
        fs_.remove(path_);
    } catch (...) {
    }
}

LogFiles writeLogFiles(xbase::FileSystem& fs, const std::filesystem::path& folder,
                       const std::string& stamp, RunLogSpool& runLog, const RunState& run,
                       const std::string& prefix) {
    // No reusable test is passed here, so any existing error log of a candidate makes that stamp
    // skipped.
    const std::string free = freeLogStamp(fs, folder, stamp, prefix);
    LogFiles out{folder / (prefix + "PRENOS_" + free + ".log"),
                 folder / (prefix + "PRENOS_NAPAKE_" + free + ".log"), free};
    runLog.finish(out.runLog);
    writeLines(fs, out.errorLog, run.errors);
    return out;
}

}  // namespace kvo
