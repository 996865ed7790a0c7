#pragma once
// The full-text index files of the partner and material lists ("popaindx.hsx" beside POPA,
// "mateindx.hsx" beside MATE). Entry n belongs to record n of the table, so an entry must
// change exactly when its record does.
//
// FullTextFiles makes the routines `ftsadd`, `ftsreplace` and `ftsdelete` keep to that: while
// the table is in an engine transaction, the full-text file joins that transaction (it is kept
// open for it, and for later ones, until closeAll()), so a rollback, or a crash before the
// commit, takes the entries back with the records and a commit writes both; outside a
// transaction each call opens the file, makes its change and closes it again. A missing or
// unreadable file is left alone (-1), as the plain routines do.
//
// syncFullText() repairs what an earlier program left (entries written outside the table's
// transaction, so one side of a crash or a rollback kept them and the other did not): at the
// start of a run, when the file's entry count differs from the table's record count, entries
// past the last record are dropped and the missing ones added from their records' texts
// (marked deleted for deleted records), in one transaction. Only the counts are compared: a
// replaced text is never out of step on its own, since replacements travel in the same
// transactions as the records.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "xbase/dbf/dbf_table.h"
#include "xbase/file.h"
#include "xbase/fts/hsx_file.h"

namespace kvo {

// The text of a partner's full-text entry: `sortname` of its names, place, street, VAT prefix
// and tax number joined without separators.
std::string partnerFullText(const xbase::DbfTable& popa);
// The text of a material's full-text entry: `sortname` of its short name, name and search text.
std::string materialFullText(const xbase::DbfTable& mate);

class FullTextFiles {
  public:
    explicit FullTextFiles(xbase::FileSystem& fs) : fs_(fs) {}
    ~FullTextFiles();
    FullTextFiles(const FullTextFiles&) = delete;
    FullTextFiles& operator=(const FullTextFiles&) = delete;

    // `table` is the table whose current record the entry belongs to (and whose transaction,
    // if any, the change joins). Results as xbase::fts::ftsadd, ftsreplace, ftsdelete.
    int add(xbase::DbfTable& table, const std::filesystem::path& file, std::string_view text);
    int replace(xbase::DbfTable& table, const std::filesystem::path& file, std::string_view text,
                std::uint32_t recno);
    int remove(xbase::DbfTable& table, const std::filesystem::path& file, std::uint32_t recno);

    // Closes the files kept open. REQUIRES: no transaction they joined is still active.
    void closeAll();

  private:
    // The open file joined to the table's active transaction; nullptr when the table is in none
    // (then `missing` stays false) or the file cannot be opened (then it is set).
    xbase::fts::HsxFile* joined(xbase::DbfTable& table, const std::filesystem::path& file,
                                bool& missing);

    xbase::FileSystem& fs_;
    std::map<std::string, std::unique_ptr<xbase::fts::HsxFile>> open_;
};

struct FullTextRepair {
    std::uint32_t dropped = 0;  // entries past the table's last record
    std::uint32_t added = 0;    // entries of records that had none
};

// Puts the entry count of `file` right against `table` (see above); nothing when the file is
// missing or unreadable. The table's position is kept.
FullTextRepair syncFullText(xbase::FileSystem& fs, xbase::DbfTable& table,
                            const std::filesystem::path& file,
                            const std::function<std::string(const xbase::DbfTable&)>& textOf);

}  // namespace kvo
