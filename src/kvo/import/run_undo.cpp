/*
 * Takes back one import run from its run record. It picks the target record and refuses to go on
 * while a later run of the same company, or one using a table the target wrote, is still in place.
 * It folds the recorded writes into one Net per record, then plans Delete, Restore or Append
 * actions by comparing each record's current bytes with the images the run wrote. Planning and
 * applying run inside one transaction over the opened tables; a conflict or an error rolls
 * everything back. After the commit it restores the company settings, marks the record undone, and
 * always writes a Windows-1250 log of the undo.
 */
#include "kvo/import/run_undo.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#include "kvo/app/routines.h"
#include "kvo/import/run_record.h"
#include "kvo/settings/ini_file.h"
#include "kvo/store/fields.h"
#include "kvo/store/full_text.h"
#include "xbase/codepage/codepage.h"
#include "xbase/error.h"
#include "xbase/index/indexed_table.h"
#include "xbase/io/utf8_path.h"
#include "xbase/journal/transaction.h"

namespace kvo {

namespace {

namespace fs = std::filesystem;

// What became of one record the run wrote: the record before its first write (empty when the
// run appended it) and every image the run wrote into it.
struct Net {
    // Index into RunRecord::tables.
    std::size_t table = 0;
    std::uint32_t recno = 0;
    // From the first write of this record, so it is the state before the run touched it at all.
    std::string before;
    // Every image written, in order; the last one is what the run left.
    std::vector<std::string> afters;
    bool appended() const { return before.empty(); }
    bool wrote(std::string_view image) const {
        return std::find(afters.begin(), afters.end(), image) != afters.end();
    }
};

// Delete marks an appended record deleted, Restore writes the old image over it, and Append adds
// back a record a pack removed.
enum class Step { Delete, Restore, Append };

struct Action {
    std::size_t table = 0;
    std::uint32_t recno = 0;  // 0 for Append
    Step step = Step::Delete;
    // Checked again under the record lock in apply(), so a change made after planning aborts the
    // undo.
    std::string expected;  // what the record holds when the action runs
    std::string image;     // Restore and Append: the record to write
};

struct OpenTable {
    const RecordedTable* recorded = nullptr;
    std::unique_ptr<xbase::IndexedTable> indexed;
    // Record numbers already matched to a Net or an action, so a content search never hands one
    // record to two Nets.
    std::set<std::uint32_t> claimed;
    // Every record by its bytes, read once when records have to be found by content.
    std::optional<std::unordered_multimap<std::string, std::uint32_t>> byImage;
    // Counted for the summary line logged per table.
    int deleted = 0, restored = 0;
    xbase::DbfTable& t() { return indexed->table(); }
};

std::string fileName(const std::string& path) {
    return xbase::utf8Of(xbase::pathFromUtf8(path).filename());
}

// A comparison key for folder and file paths. It is canonical where possible, otherwise the path
// as given, with trailing separators stripped; "C:\\Firma\\" becomes "C:\\Firma".
std::string sameFolder(const std::string& dir) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(xbase::pathFromUtf8(dir), ec);
    if (ec)
        p = xbase::pathFromUtf8(dir);
    std::string s = xbase::utf8Of(p.lexically_normal());
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\'))
        s.pop_back();
    return s;
}

// Byte 0 is the deletion mark: '*' deleted, ' ' live.
std::string withMark(std::string image, char mark) {
    if (!image.empty())
        image[0] = mark;
    return image;
}

bool isBlank(std::string_view image) {
    // True only for an image of at least two bytes whose every byte after the mark is a space.
    return image.size() > 1 && image.find_first_not_of(' ', 1) == std::string_view::npos;
}

// The current bytes of a record, nothing beyond the last one.
std::optional<std::string> current(xbase::DbfTable& t, std::uint32_t recno) {
    // Record numbers run from 1 to recordCount; anything else has no record.
    if (recno == 0 || recno > t.recordCount())
        return std::nullopt;
    t.go(recno);
    return std::string(t.recordBytes());
}

bool memoDiffers(const xbase::DbfTable& t, std::string_view a, std::string_view b) {
    for (const xbase::FieldInfo& f : t.fields()) {
        // Memo fields hold references into the memo file, so differing bytes mean the memo text
        // was replaced.
        if (f.type == 'M' && a.substr(f.offset, f.length) != b.substr(f.offset, f.length))
            return true;
    }
    return false;
}

// Writes every field of `image` (memo references stay) and its deletion mark; posts it.
void writeImage(xbase::DbfTable& t, const std::string& image) {
    const auto& fields = t.fields();
    // Field numbers passed to setRaw are 1-based; memo fields are skipped, so the current
    // references stay.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const xbase::FieldInfo& f = fields[i];
        if (f.type != 'M')
            t.setRaw(static_cast<int>(i + 1), std::string_view(image).substr(f.offset, f.length));
    }
    const bool deleted = image[0] == '*';
    // A change of the mark goes through deleteRecord or recall; otherwise post writes the fields.
    if (deleted != t.deleted())
        deleted ? t.deleteRecord() : t.recall();
    else
        t.post();
}

class Undo {
  public:
    Undo(xbase::FileSystem& fs, const UndoRequest& request) : fs_(fs), request_(request) {}

    UndoResult run();

  private:
    void log(const std::string& line) { result_.log.push_back(line); }
    const RunRecord* choose(const std::vector<RunRecord>& records);
    bool laterRunsUndone(const std::vector<RunRecord>& records, const RunRecord& target);
    void openTables(const RunRecord& target);
    void plan(const Net& net);
    bool planByContent(const Net& net);
    void apply(const Action& a);
    void updateFullText(const Action& a);
    void restoreSettings(const RunRecord& target);
    void writeLog();

    xbase::FileSystem& fs_;
    const UndoRequest& request_;
    UndoResult result_;
    std::map<std::size_t, OpenTable> tables_;
    FullTextFiles fullText_{fs_};
    std::vector<Action> actions_;
    std::vector<std::string> conflicts_;
};

const RunRecord* Undo::choose(const std::vector<RunRecord>& records) {
    // Runs are matched to the company by normalized folder, so spelling differences of one path do
    // not matter.
    const std::string company = sameFolder(request_.companyDir);
    const auto ours = [&](const RunRecord& r) { return sameFolder(r.companyDir) == company; };
    if (request_.run == "last") {
        // Records are sorted oldest first, so scanning from the back finds the newest run with
        // writes that is not undone.
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            // A run that stopped before it wrote into the books has nothing to take back.
            if (ours(*it) && !it->undoneAt && !it->writes.empty())
                return &*it;
        }
        log("Ni prenosa, ki bi ga bilo mogoče preklicati.");
        return nullptr;
    }
    // An exact stamp such as "20240315143005_2" picks the first matching record of the company.
    for (const RunRecord& r : records) {
        if (ours(r) && r.stamp == request_.run) {
            if (r.undoneAt) {
                log("Prenos " + r.stamp + " je že preklican (" + *r.undoneAt + ").");
                return nullptr;
            }
            return &r;
        }
    }
    log("Ne najdem zapisa prenosa " + request_.run + ".");
    return nullptr;
}

// A later transfer of the company, or one that used a table this one wrote into (partners in
// the data root shared by companies), has to go first: it may build on what this one added.
bool Undo::laterRunsUndone(const std::vector<RunRecord>& records, const RunRecord& target) {
    // Normalized paths of every table the target wrote into.
    std::set<std::string> written;
    for (const RecordedWrite& w : target.writes)
        written.insert(sameFolder(target.tables[w.table].path));
    const std::string company = sameFolder(target.companyDir);
    for (const RunRecord& r : records) {
        // Only runs that started after the target, are not undone and wrote something can block
        // it.
        if (&r == &target || r.undoneAt || r.writes.empty() ||
            r.startedMicros <= target.startedMicros)
            continue;
        bool shares = sameFolder(r.companyDir) == company;
        for (const RecordedTable& t : r.tables)
            shares = shares || written.count(sameFolder(t.path)) > 0;
        if (shares) {
            log("Prenosa " + target.stamp + " ni mogoče preklicati, dokler ni preklican poznejši " +
                "prenos " + r.stamp + ".");
            return false;
        }
    }
    return true;
}

void Undo::openTables(const RunRecord& target) {
    // Opens only tables with recorded writes, once per table id.
    for (const RecordedWrite& w : target.writes) {
        if (tables_.count(w.table))
            continue;
        const RecordedTable& rt = target.tables[w.table];
        xbase::DbfOptions options;
        options.codePage = rt.oem ? xbase::CodePage::Cp852 : xbase::CodePage::Cp1250;
        options.mode = xbase::OpenMode::ReadWrite;
        options.fileSystem = &fs_;
        options.family =
            request_.kind == IndexKind::Cdx ? xbase::LockFamily::Cdx : xbase::LockFamily::Nsx;
        OpenTable open;
        open.recorded = &rt;
        open.indexed = xbase::IndexedTable::open(xbase::pathFromUtf8(rt.path), options);
        // Drops the indexes that open attached and opens only the index the run kept the table
        // with.
        open.indexed->closeIndexes();
        open.indexed->openIndex(xbase::pathFromUtf8(rt.index));
        // Deleted records must stay reachable, because the undo checks and recalls them.
        open.t().setShowDeleted(true);
        tables_.emplace(w.table, std::move(open));
    }
}

void Undo::plan(const Net& net) {
    OpenTable& ot = tables_.at(net.table);
    xbase::DbfTable& t = ot.t();
    const std::optional<std::string> now = current(t, net.recno);
    // Only reached when `now` holds a record; the action expects the current bytes and writes
    // `before`.
    const auto act = [&](Step step) {
        actions_.push_back({net.table, net.recno, step, *now, net.before});
        ot.claimed.insert(net.recno);
    };
    // The conversion table is packed at every opening: its records move, their contents stay.
    const bool byContent = ot.recorded->code == "KVOKONV" || ot.recorded->packed;
    if (net.appended()) {
        // The record still holds an image the run wrote: it gets deleted, unless that image was
        // already marked deleted.
        if (now && net.wrote(*now)) {
            if ((*now)[0] != '*')
                act(Step::Delete);
            ot.claimed.insert(net.recno);
            return;
        }
        // Someone deleted the appended record since, so there is nothing left to take back.
        if (now && (*now)[0] == '*' && net.wrote(withMark(*now, ' '))) {
            ot.claimed.insert(net.recno);
            return;  // already deleted
        }
        // A conversion record found nowhere never reached the table or is gone already.
        if (byContent) {
            planByContent(net);
            return;
        }
        // A missing or blank record never got the run's image; any other content is a conflict.
        if (!now || isBlank(*now))
            return;  // never reached the file
    } else if (now) {
        // Already back as it was before the run.
        if (*now == net.before) {
            ot.claimed.insert(net.recno);
            return;
        }
        if (net.wrote(*now)) {
            // Restoring only fixed fields would leave another memo text behind, so this counts as
            // a conflict.
            if (memoDiffers(t, *now, net.before)) {
                conflicts_.push_back(fileName(ot.recorded->path) + " zapis " +
                                     std::to_string(net.recno) + " (spremenjen zapisek)");
                return;
            }
            act(Step::Restore);
            return;
        }
    }
    // Reached when the record at the number holds neither image: it is found by content, or
    // reported as a conflict.
    if (byContent && planByContent(net))
        return;
    conflicts_.push_back(fileName(ot.recorded->path) + " zapis " + std::to_string(net.recno));
}

bool Undo::planByContent(const Net& net) {
    OpenTable& ot = tables_.at(net.table);
    xbase::DbfTable& t = ot.t();
    const std::string& last = net.afters.back();
    // The map of every record's bytes is built once per table, on the first content search.
    if (!ot.byImage) {
        ot.byImage.emplace();
        const std::uint32_t count = t.recordCount();
        for (std::uint32_t r = 1; r <= count; ++r) {
            t.go(r);
            ot.byImage->emplace(std::string(t.recordBytes()), r);
        }
    }
    // The lowest unclaimed record number with exactly these bytes, 0 when there is none. With
    // matches at 7 and 3 and 3 claimed, the result is 7.
    const auto find = [&](const std::string& image) -> std::uint32_t {
        const auto [from, to] = ot.byImage->equal_range(image);
        std::uint32_t best = 0;
        for (auto it = from; it != to; ++it) {
            if (!ot.claimed.count(it->second) && (best == 0 || it->second < best))
                best = it->second;
        }
        return best;
    };
    if (last[0] == '*') {
        // The run deleted it: it may be gone with a pack since.
        if (net.appended() || net.before[0] == '*')
            return true;
        // A record already holding the old image is taken as undone.
        if (const std::uint32_t r = find(net.before)) {
            ot.claimed.insert(r);
            return true;
        }
        // Still present as deleted: it gets the old image back, which also recalls it.
        if (const std::uint32_t r = find(last)) {
            ot.claimed.insert(r);
            actions_.push_back({net.table, r, Step::Restore, last, net.before});
            return true;
        }
        // Gone, presumably with a pack, so the old image is appended again.
        actions_.push_back({net.table, 0, Step::Append, {}, net.before});
        return true;
    }
    // The run's last live image: an appended record is deleted, a changed one gets its old image.
    if (const std::uint32_t r = find(last)) {
        ot.claimed.insert(r);
        actions_.push_back(
            {net.table, r, net.appended() ? Step::Delete : Step::Restore, last, net.before});
        return true;
    }
    if (net.appended()) {
        // A deleted copy of an appended record's last image means it is already taken back.
        if (const std::uint32_t r = find(withMark(last, '*'))) {
            ot.claimed.insert(r);
            return true;
        }
    }
    // The caller reports a conflict.
    return false;
}

void Undo::apply(const Action& a) {
    OpenTable& ot = tables_.at(a.table);
    xbase::DbfTable& t = ot.t();
    if (a.step == Step::Append) {
        // Appended records have no number known at planning time and no expected image.
        t.append();
        writeImage(t, a.image);
        ++ot.restored;
        return;
    }
    t.go(a.recno);
    t.edit();  // locks the record and reads it again
    // Throwing here reaches run(), which rolls back every change made so far.
    if (t.recordBytes() != a.expected) {
        throw xbase::Error(ot.recorded->path, "record " + std::to_string(a.recno) +
                                                  " changed while the transfer was taken back");
    }
    if (a.step == Step::Delete) {
        t.deleteRecord();
        ++ot.deleted;
    } else {
        writeImage(t, a.image);
        ++ot.restored;
    }
}

// Partners and materials keep a full-text index beside their table: a deleted record leaves
// it, a restored one gets its old text back. The change joins the undo's transaction.
void Undo::updateFullText(const Action& a) {
    OpenTable& ot = tables_.at(a.table);
    const std::string& code = ot.recorded->code;
    // Only partners and materials have a full-text index here.
    if (code != "POPA" && code != "MATE")
        return;
    xbase::DbfTable& t = ot.t();
    const fs::path file = xbase::pathFromUtf8(ot.recorded->path).parent_path() /
                          (std::string(code == "POPA" ? "popaindx" : "mateindx") + ".hsx");
    // A missing index file is skipped, not created.
    if (!fs_.find(file))
        return;
    if (a.step == Step::Delete) {
        fullText_.remove(t, file, a.recno);
        return;
    }
    // Appended records get no full-text update.
    if (a.step != Step::Restore)
        return;
    // The text is built from the record as just restored.
    t.go(a.recno);
    fullText_.replace(t, file, code == "POPA" ? partnerFullText(t) : materialFullText(t), a.recno);
}

void Undo::restoreSettings(const RunRecord& target) {
    for (const RecordedSettings& s : target.settings) {
        if (!s.company)
            continue;  // the global file only remembers the last company chosen
        IniFile file(fs_, xbase::pathFromUtf8(s.path));
        for (const SettingChange& c : s.changes) {
            // A key whose value is no longer the run's value was changed by someone else after the
            // run, so it is left as it is.
            if (file.read(c.section, c.key) != c.after) {
                log("Nastavitev " + c.key + " je bila po prenosu spremenjena in ostane, kot je.");
                continue;
            }
            if (c.before)
                file.writeString(c.section, c.key, *c.before);
            else
                file.removeKey(c.section, c.key);
        }
    }
}

void Undo::writeLog() {
    // Named with the undo's own stamp, beside the run records.
    result_.logFile = request_.logFolder / ("PREKLIC_PRENOSA_" + request_.stamp + ".log");
    std::string bytes;
    for (const std::string& line : result_.log)
        bytes += xbase::fromUtf8(line, xbase::CodePage::Cp1250) + "\r\n";
    auto file = fs_.create(result_.logFile, xbase::OpenMode::ReadWrite);
    // No lines leave an empty file.
    if (!bytes.empty())
        file->writeAt(0, bytes.data(), bytes.size());
    file->sync();
}

UndoResult Undo::run() {
    std::vector<RunRecord> records = findRunRecords(fs_, request_.logFolder);
    const RunRecord* target = choose(records);
    if (target && laterRunsUndone(records, *target)) {
        log("Preklic prenosa " + target->stamp + (target->finished ? "" : " (prekinjenega)"));
        std::vector<Net> nets;
        // Maps (table, record number) to its Net, so repeated writes of one record fold into one
        // Net in first-write order.
        std::map<std::pair<std::size_t, std::uint32_t>, std::size_t> at;
        for (const RecordedWrite& w : target->writes) {
            auto [it, added] = at.emplace(std::pair{w.table, w.recno}, nets.size());
            if (added)
                nets.push_back({w.table, w.recno, w.before, {}});
            nets[it->second].afters.push_back(w.after);
        }
        openTables(*target);
        std::vector<xbase::Transactional*> members;
        for (auto& [id, ot] : tables_)
            members.push_back(ot.indexed.get());
        std::optional<xbase::Transaction> txn;
        if (!members.empty()) {
            // Begun before planning, so the reads and later writes share the transaction's view
            // and locks.
            txn.emplace(members);
            txn->begin();
        }
        for (const Net& net : nets)
            plan(net);
        // Any conflict stops the whole undo, and nothing is applied.
        if (!conflicts_.empty()) {
            if (txn)
                txn->rollback();
            log("Prenosa " + target->stamp +
                " ni mogoče preklicati, ker so bili po prenosu spremenjeni ti zapisi:");
            for (const std::string& c : conflicts_)
                log("  " + c);
        } else {
            try {
                for (const Action& a : actions_)
                    apply(a);
                // Full-text changes follow the record changes, inside the same transaction.
                for (const Action& a : actions_)
                    updateFullText(a);
            } catch (const xbase::Error& e) {
                txn.reset();  // rolls back
                tables_.clear();
                log("Prenosa " + target->stamp + " ni mogoče preklicati: " + e.what());
                // On failure the log is written and the record is not marked undone.
                writeLog();
                return result_;
            }
            if (txn)
                txn->commit();
            restoreSettings(*target);
            // Marked only after the commit and settings have gone through.
            markUndone(fs_, target->file, request_.stamp);
            for (auto& [id, ot] : tables_) {
                if (ot.deleted + ot.restored > 0)
                    log(fileName(ot.recorded->path) + ": izbrisanih " + std::to_string(ot.deleted) +
                        ", obnovljenih " + std::to_string(ot.restored));
            }
            log("Prenos " + target->stamp + " je preklican.");
            result_.outcome = UndoOutcome::Done;
        }
        // Ends any transaction and closes the tables before the log is written.
        txn.reset();
        tables_.clear();
    }
    writeLog();
    return result_;
}

}  // namespace

// Each call uses a fresh Undo, so no plan, conflict or open table carries over between calls.
UndoResult undoRun(xbase::FileSystem& fs, const UndoRequest& request) {
    return Undo(fs, request).run();
}

}  // namespace kvo
