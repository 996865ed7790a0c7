#pragma once
// The three shared full-text routines the core calls after it changed a table record whose
// text is kept in a full-text index. Each opens `indexFile` read-write shared with a 16 KB
// buffer, does one operation and closes the file again.
//
// `text` is bytes in the code page the index was built with (the caller converts from UTF-8);
// it is hashed as given.
//
// Return values:
//   -1 (kCannotOpen)  the file does not exist, cannot be opened or is not a full-text index;
//   ftsadd            the new entry's number (it must equal the record number just appended);
//   ftsreplace        kSuccess (1), or kOutOfRange (-7) when recno has no entry;
//   ftsdelete         kSuccess (1), kOutOfRange (-7), kAlreadyDeleted (-8).
// A failure after the file was opened (write error, lock timeout) throws xbase::Error.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "xbase/file.h"

namespace xbase::fts {

int ftsadd(FileSystem& fs, const std::filesystem::path& indexFile, std::string_view text);
int ftsreplace(FileSystem& fs, const std::filesystem::path& indexFile, std::string_view text,
               std::uint32_t recno);
int ftsdelete(FileSystem& fs, const std::filesystem::path& indexFile, std::uint32_t recno);

}  // namespace xbase::fts
