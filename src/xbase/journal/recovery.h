#pragma once
// Rolling back what a stopped transaction left: before anything of a table is read, its folder
// is searched for journals and journal links named after it ("<table file name>-<id>.kvj").
// One whose owner lock can be taken belongs to no live transaction: the original bytes it holds
// go back into every file it covers, each file gets its original size again, files the
// transaction created are removed, then the journal and its links go.

#include <filesystem>
#include <string>

#include "xbase/file.h"

namespace xbase {

// Rolls back every abandoned journal that covers the table at `tablePath`. Throws xbase::Error
// naming the journal when a file it covers cannot be restored; the journal then stays.
void recoverJournals(FileSystem& fs, const std::filesystem::path& tablePath);

namespace journal {

// Rolls back the journal (or follows the link) at `path` unless a live transaction owns it.
// True when it was rolled back and removed, false when it is owned or already gone.
bool recover(FileSystem& fs, const std::filesystem::path& path);

// How a journal in `folder` names `path`, and back.
std::string relativeName(const std::filesystem::path& folder, const std::filesystem::path& path);
std::filesystem::path resolveName(const std::filesystem::path& folder, const std::string& name);

}  // namespace journal

}  // namespace xbase
