/*
 * Each routine opens the index through openForUpdate, performs one add, replace or delete on the
 * HsxFile, closes it so any change is synced, and returns that operation's result, or kCannotOpen
 * when the open failed.
 */
#include "xbase/fts/fts_routines.h"

#include <memory>

#include "xbase/fts/hsx_file.h"
#include "xbase/fts/result_codes.h"

namespace xbase::fts {

namespace {

std::unique_ptr<HsxFile> openForUpdate(FileSystem& fs, const std::filesystem::path& indexFile) {
    HsxOpenOptions options;
    options.bufferKb = 16;
    // Mode 0 has bit 2 clear and is not 1, so HsxFile::open opens the file ReadWrite in shared
    // mode and each update takes the header-area lock.
    options.mode = 0;
    int code = 0;
    // The code tryOpen sets is dropped; a null result alone tells the callers the open failed.
    return HsxFile::tryOpen(fs, indexFile, options, code);
}

}  // namespace

int ftsadd(FileSystem& fs, const std::filesystem::path& indexFile, std::string_view text) {
    auto file = openForUpdate(fs, indexFile);
    if (!file)
        return kCannotOpen;
    const int n = static_cast<int>(file->add(text));
    file->close();
    return n;
}

int ftsreplace(FileSystem& fs, const std::filesystem::path& indexFile, std::string_view text,
               std::uint32_t recno) {
    auto file = openForUpdate(fs, indexFile);
    if (!file)
        return kCannotOpen;
    const int result = file->replace(recno, text);
    file->close();
    return result;
}

int ftsdelete(FileSystem& fs, const std::filesystem::path& indexFile, std::uint32_t recno) {
    auto file = openForUpdate(fs, indexFile);
    if (!file)
        return kCannotOpen;
    const int result = file->remove(recno);
    file->close();
    return result;
}

}  // namespace xbase::fts
