#pragma once
// The client's tables in the unpack folder (the source tables): which are there, opening them
// exclusive with OEM translation in the company's index kind, and packing each and building
// its one tag with the progress the run log shows ("POPA 45%").
//
// One owner; the tables stay open until closeAll() or the object goes. Engine failures throw
// xbase::Error naming the file. Only files in the unpack folder are written.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "kvo/app/environment.h"
#include "xbase/file.h"
#include "xbase/index/indexed_table.h"

namespace kvo {

class Ui;

enum class SourceTable {
    Pers,
    Popa,
    Racn,
    Racp,
    Orge,
    Prac,
    Prap,
    Trca,
    Stro,
    Ptnl,
    Knzr,
    Ptxt,
    Mate,
    Vstr
};
inline constexpr std::size_t kSourceTableCount = 14;

// The table's code ("RACP"), its file ("RACP.DBF"), its index file without extension
// ("racp"), its tag and the tag's key expression.
struct SourceTableSpec {
    std::string_view code;
    std::string_view file;
    std::string_view indexName;
    std::string_view tag;
    std::string_view keyExpression;
};
const SourceTableSpec& sourceTableSpec(SourceTable table);

// Which optional tables the package holds (found case-blind in the unpack folder).
struct SourcePresence {
    bool pers = false;
    bool popa = false;
    bool racn = false;  // with RACP
    bool stro = false;
    bool ptnl = false;
    bool knzr = false;
    bool ptxt = false;
    bool mate = false;
    bool prac = false;  // with PRAP
    bool trca = false;
    bool orge = false;
    bool vstr = false;
};

class SourceTables {
  public:
    // `fs` must outlive this object.
    SourceTables(std::filesystem::path unpackDir, IndexKind kind,
                 xbase::FileSystem& fs = xbase::FileSystem::native());
    ~SourceTables();
    SourceTables(const SourceTables&) = delete;
    SourceTables& operator=(const SourceTables&) = delete;

    const std::filesystem::path& folder() const { return dir_; }
    IndexKind kind() const { return kind_; }

    // Looks at the unpack folder; nothing is opened.
    SourcePresence presence() const;

    // Deletes the package's old index files pers, popa, racn, racp, stro, ptnl, knzr, prac,
    // prap and trca (with the index extension), those that are there.
    void deleteOldIndexFiles();

    // Opens `table` exclusive with OEM translation. A table whose header still claims a
    // structural index that is no longer in the folder has that claim cleared first (the
    // package's old index files were just deleted). Throws xbase::Error when the file is
    // missing or damaged. Opening an open table does nothing.
    xbase::IndexedTable& open(SourceTable table);

    // Puts the table's code in the status label and the run log, packs it and creates its tag
    // in its index file in the unpack folder; every progress report of the engine replaces
    // the last run log line with "CODE nn%". Opens the table when it is not open (so a missing
    // required table fails here with the engine's error). Leaves the current order as it was.
    void packAndIndex(SourceTable table, Ui& ui);

    bool isOpen(SourceTable table) const;
    // REQUIRES: isOpen(table).
    xbase::IndexedTable& table(SourceTable table);
    // Makes order 1 current on every open table and goes to its first record.
    void selectFirstOrders();
    // Closes every table; errors while closing are not reported.
    void closeAll();

  private:
    std::filesystem::path fileOf(SourceTable table) const;
    void dropMissingStructuralIndex(const std::filesystem::path& dbf);

    std::filesystem::path dir_;
    IndexKind kind_;
    xbase::FileSystem& fs_;
    std::array<std::unique_ptr<xbase::IndexedTable>, kSourceTableCount> tables_;
};

}  // namespace kvo
