/*
 * Reads and writes the run record file, which is a fixed magic text followed by entries. Each
 * entry is a 4-byte little-endian payload length, a CRC-32 of the payload, then the payload; the
 * payload's first byte gives its kind. RunRecorder collects entries in `buffer_` through add(),
 * and flush() appends them at `size_` and syncs. The Listener attached to each opened table turns
 * write, abandon and pack notices into entries. readRunRecord walks the entries until one is short
 * or fails its CRC, and rebuilds a RunRecord from them. The constructor creates a ".part" file
 * under a free name, and finish() renames it to ".dat".
 */
#include "kvo/import/run_record.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "kvo/settings/ini_file.h"
#include "xbase/error.h"
#include "xbase/index/indexed_table.h"
#include "xbase/io/utf8_path.h"
#include "xbase/journal/crc32.h"

namespace kvo {

namespace {

namespace fs = std::filesystem;

// The first bytes of every record file; readRunRecord refuses any file that does not start with
// them.
constexpr std::string_view kMagic = "KVOZAPIS1\n";

// Entry kinds.
constexpr char kHead = 'H', kTable = 'T', kWrite = 'W', kAbandoned = 'X', kPacked = 'P',
               kSettings = 'S', kEnd = 'E', kUndone = 'U';

// Least significant byte first, so 0x01020304 becomes the bytes 04 03 02 01; Reader::u32 reads in
// the same order.
void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Length-prefixed with no terminator, so "ab" becomes 02 00 00 00 'a' 'b' and the text may hold
// any bytes.
void putText(std::string& out, std::string_view text) {
    putU32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}
// A '1' or '0' flag, always followed by a text (empty when there is none), so the reader consumes
// the same fields in both cases.
void putOptional(std::string& out, const std::optional<std::string>& text) {
    out.push_back(text ? '1' : '0');
    putText(out, text.value_or(""));
}

// Reads the fields of one entry; a field that runs past the end makes the entry unreadable.
class Reader {
  public:
    // Reads only inside `bytes`; once a read runs past the end, `ok_` stays false and that read
    // returns 0 or empty.
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    char kind() { return byte(); }
    char byte() {
        // Fails without moving `at_`.
        if (at_ + 1 > bytes_.size()) {
            ok_ = false;
            return 0;
        }
        return bytes_[at_++];
    }
    std::uint32_t u32() {
        // Fewer than 4 bytes left fails without moving `at_`.
        if (at_ + 4 > bytes_.size()) {
            ok_ = false;
            return 0;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t{static_cast<unsigned char>(bytes_[at_ + i])} << (8 * i);
        at_ += 4;
        return v;
    }
    std::string text() {
        const std::uint32_t n = u32();
        // A failed length read or a length beyond the remaining bytes fails the text as well.
        if (!ok_ || at_ + n > bytes_.size()) {
            ok_ = false;
            return {};
        }
        std::string out(bytes_.substr(at_, n));
        at_ += n;
        return out;
    }
    std::optional<std::string> optional() {
        // The text is read even when the flag is '0', keeping the position in step with
        // putOptional.
        const bool has = byte() == '1';
        std::string value = text();
        return has ? std::optional<std::string>(std::move(value)) : std::nullopt;
    }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Frames a payload with an 8-byte head; a 5-byte payload becomes 13 bytes. The CRC covers only the
// payload, and the length is checked separately by the reader.
std::string entry(const std::string& payload) {
    std::string out;
    putU32(out, static_cast<std::uint32_t>(payload.size()));
    putU32(out, xbase::crc32(payload));
    out += payload;
    return out;
}

std::string readAll(xbase::File& file) {
    // Sized from the file length; a shorter read trims the string, and the reader then treats the
    // missing tail as a torn entry.
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    if (!bytes.empty())
        bytes.resize(file.readAt(0, bytes.data(), bytes.size()));
    return bytes;
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// "ZAPIS_PRENOSA_<stamp>.dat" or ".part": the stamp, nothing for other names.
std::optional<std::string> stampOf(const std::string& name) {
    // Prefix and extension are matched ignoring ASCII case, but the stamp is cut from the original
    // name. For example, "zapis_prenosa_20240315143005_2.DAT" yields "20240315143005_2".
    const std::string lower = lowerAscii(name);
    if (lower.rfind(lowerAscii(std::string(kRunRecordPrefix)), 0) != 0)
        return std::nullopt;
    for (std::string_view ext : {".dat", ".part"}) {
        if (endsWith(lower, ext))
            return name.substr(kRunRecordPrefix.size(),
                               name.size() - kRunRecordPrefix.size() - ext.size());
    }
    return std::nullopt;
}

// The first name "<prefix><stamp>[_n]<ext>" that neither a running nor a finished run uses.
// `own` (the record being renamed) does not count as taken.
fs::path freeName(xbase::FileSystem& fs, const fs::path& folder, const std::string& stamp,
                  const std::string& ext, const fs::path& own = {}) {
    // A path counts as taken when the file system finds a file for it, unless that file is `own`.
    const auto taken = [&](const fs::path& path) {
        const auto found = fs.find(path);
        return found && *found != own;
    };
    // Tries the bare stamp, then "_2", "_3" and so on. A base is taken when either its ".part" or
    // its ".dat" exists, so one base never names files of two runs. With ZAPIS_PRENOSA_S.part
    // present, stamp S gives ZAPIS_PRENOSA_S_2.
    for (int n = 1;; ++n) {
        const std::string base =
            std::string(kRunRecordPrefix) + stamp + (n == 1 ? "" : "_" + std::to_string(n));
        if (!taken(folder / (base + ".part")) && !taken(folder / (base + ".dat")))
            return folder / (base + ext);
    }
}

IniDocument readSettings(xbase::FileSystem& fs, const fs::path& path) {
    // The whole parsed document of one settings file, as it is on disk at the time of the call.
    return IniFile(fs, path).document();
}

}  // namespace

// Keys of `before` come first in its order, then keys found only in `after`. Each key is compared
// once; a key missing on one side differs from any value on the other.
std::vector<SettingChange> settingChanges(const IniDocument& before, const IniDocument& after) {
    std::vector<SettingChange> out;
    std::set<std::pair<std::string, std::string>> seen;
    for (const IniDocument* doc : {&before, &after}) {
        for (const std::string& section : doc->sectionNames()) {
            for (const std::string& key : doc->keyNames(section)) {
                // Section and key are deduplicated ignoring ASCII case, and the spelling seen
                // first is reported.
                if (!seen.emplace(lowerAscii(section), lowerAscii(key)).second)
                    continue;
                auto was = before.value(section, key);
                auto now = after.value(section, key);
                if (was != now)
                    out.push_back({section, key, std::move(was), std::move(now)});
            }
        }
    }
    return out;
}

// ---- reading -------------------------------------------------------------------------------

RunRecord readRunRecord(xbase::FileSystem& fs, const fs::path& path) {
    // Loads the whole file into memory and decodes it in one pass.
    auto file = fs.open(path, xbase::OpenMode::ReadOnly);
    const std::string bytes = readAll(*file);
    if (bytes.rfind(kMagic, 0) != 0)
        throw xbase::Error(path.string(), "not a run record");
    RunRecord record;
    record.file = path;
    // Empty when the file name is not a record name.
    record.stamp = stampOf(path.filename().string()).value_or("");
    std::size_t at = kMagic.size();
    // Stops at the first entry whose head, length or CRC does not hold; that entry and everything
    // after it are dropped.
    while (at + 8 <= bytes.size()) {
        Reader head(std::string_view(bytes).substr(at, 8));
        const std::uint32_t length = head.u32();
        const std::uint32_t crc = head.u32();
        if (at + 8 + length > bytes.size())
            break;
        const std::string_view payload = std::string_view(bytes).substr(at + 8, length);
        if (xbase::crc32(payload) != crc)
            break;  // torn by a crash: what follows was never made durable either
        // Moves past the entry whatever its kind; unknown kinds are skipped.
        at += 8 + length;
        Reader r(payload);
        const char kind = r.kind();
        if (kind == kHead) {
            record.companyDir = r.text();
            record.companyName = r.text();
            // The leading "0" turns an empty text into 0 instead of making std::stoll throw.
            record.startedMicros = std::stoll("0" + r.text());
        } else if (kind == kTable) {
            RecordedTable t;
            t.code = r.text();
            t.path = r.text();
            t.index = r.text();
            t.oem = r.byte() == '1';
            t.countAtStart = r.u32();
            record.tables.push_back(std::move(t));
        } else if (kind == kWrite) {
            RecordedWrite w;
            w.table = r.u32();
            w.recno = r.u32();
            w.before = r.text();
            w.after = r.text();
            // Kept only when all fields were read and the table index points at a table entry read
            // earlier.
            if (r.ok() && w.table < record.tables.size())
                record.writes.push_back(std::move(w));
        } else if (kind == kAbandoned) {
            const std::uint32_t table = r.u32();
            // Drops the latest write of that table, the one the engine gave up.
            // std::next(it).base() is the forward iterator to the same element.
            for (auto it = record.writes.rbegin(); it != record.writes.rend(); ++it) {
                if (it->table == table) {
                    record.writes.erase(std::next(it).base());
                    break;
                }
            }
        } else if (kind == kPacked) {
            const std::uint32_t table = r.u32();
            if (table < record.tables.size())
                record.tables[table].packed = true;
        } else if (kind == kSettings) {
            RecordedSettings s;
            s.path = r.text();
            s.company = r.byte() == '1';
            const std::uint32_t n = r.u32();
            for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
                SettingChange c;
                c.section = r.text();
                c.key = r.text();
                c.before = r.optional();
                c.after = r.optional();
                s.changes.push_back(std::move(c));
            }
            // Each sync writes the full change list since the start, so a later entry for the same
            // path replaces the earlier one.
            auto same = std::find_if(record.settings.begin(), record.settings.end(),
                                     [&](const RecordedSettings& x) { return x.path == s.path; });
            if (same != record.settings.end())
                *same = std::move(s);
            else
                record.settings.push_back(std::move(s));
        } else if (kind == kEnd) {
            record.finished = true;
        } else if (kind == kUndone) {
            record.undoneAt = r.text();
        }
    }
    return record;
}

std::vector<RunRecord> findRunRecords(xbase::FileSystem& fs, const fs::path& folder) {
    std::vector<RunRecord> out;
    // Only names that look like record files are opened. An xbase::Error from reading one leaves
    // that file out.
    for (const std::string& name : fs.list(folder)) {
        if (!stampOf(name))
            continue;
        try {
            out.push_back(readRunRecord(fs, folder / xbase::pathFromUtf8(name)));
        } catch (const xbase::Error&) {
        }
    }
    // Stable, so records that started in the same microsecond keep their listing order.
    std::stable_sort(out.begin(), out.end(), [](const RunRecord& a, const RunRecord& b) {
        return a.startedMicros < b.startedMicros;
    });
    return out;
}

void markUndone(xbase::FileSystem& fs, const fs::path& path, const std::string& stamp) {
    // Appends one undo entry after everything written so far and syncs it; readRunRecord then sets
    // `undoneAt`.
    auto file = fs.open(path, xbase::OpenMode::ReadWrite);
    std::string payload(1, kUndone);
    putText(payload, stamp);
    const std::string bytes = entry(payload);
    file->writeAt(file->size(), bytes.data(), bytes.size());
    file->sync();
}

// ---- writing -------------------------------------------------------------------------------

// Each table of the books gets one; it notes every write before it reaches the file.
class RunRecorder::Listener : public xbase::RecordWriteListener {
  public:
    // `id_` is the table's position among the table entries, which the reader uses as its index
    // into RunRecord::tables.
    Listener(RunRecorder& recorder, std::size_t id, xbase::DbfTable& table)
        : recorder_(recorder), id_(id), table_(table) {}

    void prepareWrite(std::uint32_t recno, std::string_view before,
                      std::string_view after) override {
        // Holds the record before and after the write; readRunRecord keeps `before` as the image
        // to restore.
        std::string payload(1, kWrite);
        putU32(payload, static_cast<std::uint32_t>(id_));
        putU32(payload, recno);
        putText(payload, before);
        putText(payload, after);
        recorder_.add(payload);
        // Makes abandon() keep the record, since the books may already hold this change.
        recorder_.wrote_ = true;
        // Outside a transaction the write goes straight to the file.
        if (table_.transaction() == nullptr)
            recorder_.flush();
    }
    // Nothing to do: prepareWrite already recorded the change before it reached the file.
    void recordWritten(std::uint32_t, std::string_view, std::string_view) override {}
    // Not flushed on its own; it follows the write entry it cancels.
    void abandonWrite() override {
        std::string payload(1, kAbandoned);
        putU32(payload, static_cast<std::uint32_t>(id_));
        recorder_.add(payload);
    }
    // Flushed at once, so the mark that record numbers moved is durable as soon as possible.
    void tablePacked() override {
        std::string payload(1, kPacked);
        putU32(payload, static_cast<std::uint32_t>(id_));
        recorder_.add(payload);
        recorder_.flush();
    }

  private:
    RunRecorder& recorder_;
    std::size_t id_;
    xbase::DbfTable& table_;
};

RunRecorder::RunRecorder(xbase::FileSystem& fs, const fs::path& folder,
                         const std::string& startStamp, const std::string& companyDir,
                         const std::string& companyName, std::vector<SettingsFile> settings)
    : fs_(fs), folder_(folder) {
    // Each settings file is read before the run changes it; sync() compares later texts with this
    // start.
    for (SettingsFile& s : settings) {
        IniDocument start = readSettings(fs_, s.path);
        settings_.push_back({std::move(s), std::move(start), {}});
    }
    // The start stamp names the ".part" file; ".dat" gets its name only in finish().
    path_ = freeName(fs_, folder_, startStamp, ".part");
    file_ = fs_.create(path_, xbase::OpenMode::ReadWrite);
    // The magic goes into the buffer, so the first flush writes it at offset 0 together with the
    // head.
    buffer_ = std::string(kMagic);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    std::string head(1, kHead);
    putText(head, companyDir);
    putText(head, companyName);
    putText(head, std::to_string(micros));
    add(head);
    flush();
    // Makes the new file's directory entry durable, not only its bytes.
    fs_.syncFolder(folder_);
}

RunRecorder::~RunRecorder() {
    // Writes what is still held; a destructor cannot pass on an error, so any exception is
    // swallowed.
    try {
        if (file_)
            flush();
    } catch (...) {
    }
}

void RunRecorder::add(const std::string& payload) {
    buffer_ += entry(payload);
}

void RunRecorder::flush() {
    // Does nothing after finish() or abandon() closed the file, or when nothing is held.
    if (!file_ || buffer_.empty())
        return;
    // `size_` counts every byte written, magic included, so each flush appends right after the
    // last one.
    file_->writeAt(size_, buffer_.data(), buffer_.size());
    size_ += buffer_.size();
    buffer_.clear();
    file_->sync();
}

std::size_t RunRecorder::tableId(const std::string& path) {
    const auto it = tables_.find(path);
    // A new path gets the next id, tables_.size(); ids 0, 1, 2 follow the order of first opening,
    // which is the order of the table entries.
    return it == tables_.end() ? tables_.size() : it->second;
}

void RunRecorder::tableOpened(std::string_view code, const fs::path& index,
                              xbase::IndexedTable& table) {
    xbase::DbfTable& t = table.table();
    const std::string path = t.path();
    // A table opened again under the same path keeps its id and gets no second table entry, only
    // one more listener.
    std::size_t id = tableId(path);
    if (id == tables_.size()) {
        tables_.emplace(path, id);
        std::string payload(1, kTable);
        putText(payload, code);
        putText(payload, path);
        putText(payload, index.string());
        payload.push_back(t.codePage() == xbase::CodePage::Cp852 ? '1' : '0');
        // The count at this first opening is the count the undo compares appended records against.
        putU32(payload, t.recordCount());
        add(payload);
        // Flushed before any write of this table can be recorded.
        flush();
    }
    listeners_.push_back(std::make_unique<Listener>(*this, id, t));
    t.addListener(listeners_.back().get());
}

void RunRecorder::sync() {
    for (Watched& w : settings_) {
        std::vector<SettingChange> changes =
            settingChanges(w.start, readSettings(fs_, w.file.path));
        const auto same = [](const SettingChange& a, const SettingChange& b) {
            return a.section == b.section && a.key == b.key && a.before == b.before &&
                   a.after == b.after;
        };
        // Writes an entry only when the change list differs from the one written last. A key
        // changed and then set back still writes one entry, with an empty list.
        if (std::equal(changes.begin(), changes.end(), w.written.begin(), w.written.end(), same))
            continue;
        std::string payload(1, kSettings);
        putText(payload, w.file.path.string());
        payload.push_back(w.file.company ? '1' : '0');
        putU32(payload, static_cast<std::uint32_t>(changes.size()));
        for (const SettingChange& c : changes) {
            putText(payload, c.section);
            putText(payload, c.key);
            putOptional(payload, c.before);
            putOptional(payload, c.after);
        }
        add(payload);
        w.written = std::move(changes);
    }
    flush();
}

void RunRecorder::finish(const std::string& stamp) {
    // Order matters: settings and the end entry are made durable and the file is closed before it
    // is renamed.
    sync();
    add(std::string(1, kEnd));
    flush();
    file_.reset();
    // Passing `path_` as `own` stops the run's own ".part" from taking its base. Finishing under
    // the start stamp gives ZAPIS_PRENOSA_S.dat, not ZAPIS_PRENOSA_S_2.dat.
    const fs::path done = freeName(fs_, folder_, stamp, ".dat", path_);
    fs_.rename(path_, done);
    fs_.syncFolder(folder_);
    path_ = done;
}

void RunRecorder::abandon(const std::string& stamp) {
    // Once a write of the books is recorded, the record must stay so that the run can be taken
    // back.
    if (wrote_) {
        finish(stamp);
        return;
    }
    // Clearing the buffer and closing the file first means the destructor's flush writes nothing
    // into the removed file.
    buffer_.clear();
    file_.reset();
    fs_.remove(path_);
}

}  // namespace kvo
