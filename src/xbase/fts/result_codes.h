#pragma once
// Result codes of the full-text operations, as the suite's full-text library returns them:
// non-negative for success, negative for the failures below. Only the codes this engine
// produces are listed; I/O failures and damaged files throw xbase::Error instead.

namespace xbase::fts {

inline constexpr int kSuccess = 1;
inline constexpr int kCannotOpen = -1;  // the routines' "file missing or not openable"
inline constexpr int kOutOfRange = -7;
inline constexpr int kOpenFailed =
    -10;  // HsxFile::tryOpen: missing, unreadable or damaged      // entry number not in 1..count
inline constexpr int kAlreadyDeleted = -8;  // delete of an entry already marked
inline constexpr int kNotDeleted = -9;      // undelete of an entry not marked

}  // namespace xbase::fts
