/*
 * Builds the texts of partner and material full-text entries and keeps .hsx files in step with
 * their tables. FullTextFiles sends each add, replace or remove one of two ways. If the table is
 * in an active transaction, the change goes through a file kept open in open_ by path and enlisted
 * in that transaction. Otherwise the one-shot fts routines open, change and close the file.
 * syncFullText works alone: it opens the file, compares entry and record counts and, in a
 * transaction of its own, truncates or appends entries.
 */
#include "kvo/store/full_text.h"

#include "kvo/app/routines.h"
#include "kvo/store/fields.h"
#include "xbase/fts/fts_routines.h"
#include "xbase/fts/result_codes.h"
#include "xbase/journal/transaction.h"

namespace kvo {

namespace {

// Field values are joined with no separator before sortname; a field the table lacks adds nothing,
// since field::text gives an empty string.
std::string joinedSortname(const xbase::DbfTable& t, std::initializer_list<const char*> names) {
    std::string joined;
    for (const char* name : names)
        joined += field::text(t, name);
    return sortname(joined);
}

// As the shared routines open a full-text file for a change: read-write shared, 16 KB.
std::unique_ptr<xbase::fts::HsxFile> openForUpdate(xbase::FileSystem& fs,
                                                   const std::filesystem::path& file) {
    xbase::fts::HsxOpenOptions options;
    options.bufferKb = 16;
    options.mode = 0;
    // The result code is dropped; a failed open shows only as a null pointer.
    int code = 0;
    return xbase::fts::HsxFile::tryOpen(fs, file, options, code);
}

}  // namespace

std::string partnerFullText(const xbase::DbfTable& popa) {
    return joinedSortname(popa, {"popaKRNZ", "popaNAZI", "popanaz1", "popanaz2", "popakraj",
                                 "popaulca", "popadavp", "popadavs"});
}

std::string materialFullText(const xbase::DbfTable& mate) {
    return joinedSortname(mate, {"mateKRNZ", "mateNAZI", "matesrch"});
}

FullTextFiles::~FullTextFiles() {
    try {
        closeAll();
    } catch (...) {
    }
}

void FullTextFiles::closeAll() {
    // Moving the map out first leaves open_ empty even if a close throws partway; the destructor
    // swallows such exceptions.
    auto files = std::move(open_);
    open_.clear();
    for (auto& [path, file] : files) {
        if (file)
            file->close();
    }
}

xbase::fts::HsxFile* FullTextFiles::joined(xbase::DbfTable& table,
                                           const std::filesystem::path& file, bool& missing) {
    missing = false;
    xbase::Transaction* transaction = table.transaction();
    if (!transaction || !transaction->active())
        return nullptr;
    // operator[] inserts an empty slot on first use; a file that fails to open keeps a null slot
    // and is tried again on the next call.
    auto& open = open_[file.string()];
    if (!open)
        open = openForUpdate(fs_, file);
    if (!open) {
        missing = true;
        return nullptr;
    }
    // Enlisting puts the file's storage under this transaction, so commit or rollback covers the
    // entry together with its record.
    transaction->enlist(open->storage(), false);
    return open.get();
}

int FullTextFiles::add(xbase::DbfTable& table, const std::filesystem::path& file,
                       std::string_view text) {
    bool missing = false;
    if (auto* hsx = joined(table, file, missing))
        return static_cast<int>(hsx->add(text));
    // If the file could not be opened inside a transaction, kCannotOpen is returned without trying
    // ftsadd; with no transaction, ftsadd does a one-shot change.
    return missing ? xbase::fts::kCannotOpen : xbase::fts::ftsadd(fs_, file, text);
}

int FullTextFiles::replace(xbase::DbfTable& table, const std::filesystem::path& file,
                           std::string_view text, std::uint32_t recno) {
    bool missing = false;
    if (auto* hsx = joined(table, file, missing))
        return hsx->replace(recno, text);
    return missing ? xbase::fts::kCannotOpen : xbase::fts::ftsreplace(fs_, file, text, recno);
}

int FullTextFiles::remove(xbase::DbfTable& table, const std::filesystem::path& file,
                          std::uint32_t recno) {
    bool missing = false;
    if (auto* hsx = joined(table, file, missing))
        return hsx->remove(recno);
    return missing ? xbase::fts::kCannotOpen : xbase::fts::ftsdelete(fs_, file, recno);
}

FullTextRepair syncFullText(xbase::FileSystem& fs, xbase::DbfTable& table,
                            const std::filesystem::path& file,
                            const std::function<std::string(const xbase::DbfTable&)>& textOf) {
    FullTextRepair repair;
    auto hsx = openForUpdate(fs, file);
    if (!hsx)
        return repair;
    // Only counts are compared; for equal counts the file is closed untouched.
    const std::uint32_t records = table.recordCount();
    const std::uint32_t entries = hsx->count();
    if (entries == records) {
        hsx->close();
        return repair;
    }
    // The repair is whole or not there: a stopped one is found and done again at the next open.
    xbase::Transaction transaction({&table});
    transaction.begin();
    transaction.enlist(hsx->storage(), false);
    if (entries > records) {
        // For example 105 entries against 100 records: the file is cut to 100 entries and dropped
        // is 5.
        hsx->truncate(records);
        repair.dropped = entries - records;
    } else if (entries < records) {
        // The position is saved as 0 at end of file and restored after the loop.
        const std::uint32_t at = table.eof() ? 0 : table.recno();
        // For example 98 entries and 100 records: records 99 and 100 are added in order, so entry
        // n stays at record n; a deleted record's entry is added, then removed, to keep that
        // numbering. added becomes 2.
        for (std::uint32_t n = entries + 1; n <= records; ++n) {
            table.go(n);
            hsx->add(textOf(table));
            if (table.deleted())
                hsx->remove(n);
            ++repair.added;
        }
        table.go(at);
    }
    // Commit comes before close, so the truncation or additions are written with the transaction.
    transaction.commit();
    hsx->close();
    return repair;
}

}  // namespace kvo
