#pragma once
// What a transfer stopped before its end (killed, power cut) leaves behind, found and tidied by
// the next transfer of the same company before it opens a table:
// - its run log spool "PRENOS_<stamp>.part" in the log folder, which no live run holds and whose
//   header names the company: written out as that run's log files "PRENOS_<stamp>.log" (closed
//   with the line "Prenos je bil prekinjen.") and "PRENOS_NAPAKE_<stamp>.log" (that line; the
//   error list itself was never saved), or under "<stamp>_2" ... when a log of that stamp is
//   already there;
// - temporaries of the company's settings file it was stopped saving: removed;
// - the journals of its unfinished transaction beside the company's tables, which the engine
//   rolls back when the tables are next opened: here only named.
// The new run's log then says what was found (notes()); the conversion table tells it which
// documents were transferred, so it goes on with the others.

#include <filesystem>
#include <string>
#include <vector>

#include "xbase/file.h"

namespace kvo {

inline constexpr const char* kInterruptedLine = "Prenos je bil prekinjen.";

struct InterruptedRun {
    std::vector<std::string> stamps;  // of the run logs written out, oldest first
    std::vector<std::string> tables;  // file names of tables with an unfinished transaction

    bool found() const { return !stamps.empty() || !tables.empty(); }
    // The lines for the new run's log (none when nothing was found).
    std::vector<std::string> notes() const;
};

// `companyFolder`: the folder name as the run log header gives it; `tableFolders`: where the
// company's tables lie (its folder and the data root). Failures to write a log out are left
// for the next run (the spool stays).
InterruptedRun findInterruptedRun(xbase::FileSystem& fs, const std::filesystem::path& logFolder,
                                  const std::string& companyFolder,
                                  const std::vector<std::filesystem::path>& tableFolders);

}  // namespace kvo
