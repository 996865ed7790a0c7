#pragma once
// Rolling back what a stopped transaction left: before anything of a table is read, its folder
// is searched for journals and journal links named after it ("<table file name>-<id>.kvj").
// One whose owner lock can be taken belongs to no live transaction: the original bytes it holds
// go back into every file it covers, each file gets its original size again, files the
// transaction created are removed, then the journal and its links go. A journal or link file
// its owner stopped before giving it its name (".kvj.new") goes too.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "xbase/file.h"
#include "xbase/journal/journal_records.h"

namespace xbase {

// Rolls back every abandoned journal that covers the table at `tablePath`. Throws xbase::Error
// naming the journal when a file it covers cannot be restored; the journal then stays.
void recoverJournals(FileSystem& fs, const std::filesystem::path& tablePath);

namespace journal {

// Rolls back the journal (or follows the link) at `path` unless a live transaction owns it.
// True when it was rolled back and removed, false when it is owned or already gone.
bool recover(FileSystem& fs, const std::filesystem::path& path);

// The journal records held by the file (nothing when it is not a whole journal).
std::optional<Journal> readJournal(File& file);

// Puts the original bytes of `parsed` back: `files[i]` is the open file of the journal's file
// record i, or nullptr to leave that one alone. Each file gets its original size again and,
// with `durable`, is flushed to the disk.
void putBack(const Journal& parsed, const std::vector<File*>& files, bool durable);

// How a journal in `folder` names `path`, and back.
std::string relativeName(const std::filesystem::path& folder, const std::filesystem::path& path);
std::filesystem::path resolveName(const std::filesystem::path& folder, const std::string& name);

}  // namespace journal

}  // namespace xbase
