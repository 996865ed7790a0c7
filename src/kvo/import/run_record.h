#pragma once
// The run record: what one transfer changed in the books, kept beside its two log files so
// that the transfer can be taken back whole (run_undo.h). For every table it names the record
// count at the start and each record write of the run with the record as it was before
// (nothing for an appended record) and as the run wrote it; for the company and global
// settings files the keys the run changed, with their values before and after.
//
// The file is written as the run goes: "ZAPIS_PRENOSA_<stamp>.part" while the run lasts (the
// stamp of its start), "ZAPIS_PRENOSA_<stamp>.dat" with the stamp of the log files once it
// ended (a suffix "_2", "_3" ... when that name is taken). Its form is an append-only list of
// entries, each with its length and a CRC-32: a crash leaves at most a torn last entry, which
// the reader drops. RunRecorder makes every entry durable before the change it describes can
// reach a file of the books: at once for a write outside an engine transaction, and before a
// transaction writes its changes out (DocumentBatches::Limits::beforeWriteOut) for writes
// inside one.
//
// RunRecorder belongs to one import run; it listens to the tables the data module opens
// (BookTableObserver) and must outlive them or be taken away from the data module before
// they close.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kvo/settings/ini_document.h"
#include "kvo/store/data_module.h"
#include "xbase/file.h"
#include "xbase/order.h"

namespace kvo {

inline constexpr std::string_view kRunRecordPrefix = "ZAPIS_PRENOSA_";

struct RecordedTable {
    std::string code;   // "RACN", "KVOKONV"
    std::string path;   // the DBF file
    std::string index;  // the index file the run kept it with
    bool oem = true;    // CP852 (the conversion table: Windows-1250)
    std::uint32_t countAtStart = 0;
    bool packed = false;  // packed during the run: record numbers before that do not hold
};

struct RecordedWrite {
    std::size_t table = 0;  // into RunRecord::tables
    std::uint32_t recno = 0;
    std::string before;  // the record as it was; empty for a record the run appended
    std::string after;   // the record as the run wrote it
};

struct SettingChange {
    std::string section;
    std::string key;
    std::optional<std::string> before;  // nothing: the key was not there
    std::optional<std::string> after;   // nothing: the run removed it
};

struct RecordedSettings {
    std::string path;
    bool company = false;  // the company's own settings (taken back by an undo)
    std::vector<SettingChange> changes;
};

struct RunRecord {
    std::filesystem::path file;
    std::string stamp;  // from the file name: "20240315143005" or "20240315143005_2"
    bool finished = false;
    std::string companyDir;
    std::string companyName;
    std::int64_t startedMicros = 0;  // orders runs that share a stamp
    std::vector<RecordedTable> tables;
    std::vector<RecordedWrite> writes;  // in the order they happened
    std::vector<RecordedSettings> settings;
    std::optional<std::string> undoneAt;  // the undo's stamp, once taken back
};

// Reads a run record (a torn last entry is dropped). Throws xbase::Error naming the file when
// it is not a run record.
RunRecord readRunRecord(xbase::FileSystem& fs, const std::filesystem::path& path);
// Every run record in `folder`, oldest start first; files that are not run records are left
// out.
std::vector<RunRecord> findRunRecords(xbase::FileSystem& fs, const std::filesystem::path& folder);
// Marks the record as taken back by the undo of `stamp`.
void markUndone(xbase::FileSystem& fs, const std::filesystem::path& path, const std::string& stamp);

// Changes between two texts of one settings file, key by key.
std::vector<SettingChange> settingChanges(const IniDocument& before, const IniDocument& after);

class RunRecorder : public BookTableObserver {
  public:
    struct SettingsFile {
        std::filesystem::path path;
        bool company = false;
    };
    // Creates the file in `folder` and writes its head (durable before this returns); reads
    // the settings files as they are now. `fs` must outlive the recorder.
    RunRecorder(xbase::FileSystem& fs, const std::filesystem::path& folder,
                const std::string& startStamp, const std::string& companyDir,
                const std::string& companyName, std::vector<SettingsFile> settings);
    ~RunRecorder() override;
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    void tableOpened(std::string_view code, const std::filesystem::path& index,
                     xbase::IndexedTable& table) override;
    // Writes what is held, with the settings keys changed so far, and makes it durable.
    void sync();
    // The run ended: its last entries, then the name with the log files' stamp.
    void finish(const std::string& stamp);
    // The run ended without log files: the record goes when it holds no write of the books,
    // else it is finished under `stamp`.
    void abandon(const std::string& stamp);
    const std::filesystem::path& path() const { return path_; }

  private:
    class Listener;
    void add(const std::string& payload);
    // Writes what is held and makes it durable.
    void flush();
    std::size_t tableId(const std::string& path);

    xbase::FileSystem& fs_;
    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::unique_ptr<xbase::File> file_;
    std::uint64_t size_ = 0;
    std::string buffer_;
    bool wrote_ = false;                         // a write of the books was recorded
    std::map<std::string, std::size_t> tables_;  // by DBF path
    std::vector<std::unique_ptr<Listener>> listeners_;
    struct Watched {
        SettingsFile file;
        IniDocument start;
        std::vector<SettingChange> written;
    };
    std::vector<Watched> settings_;
};

}  // namespace kvo
