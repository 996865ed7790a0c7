#pragma once
// The three memo file kinds behind MemoFile::open/create. Internal to memo/.

#include <memory>

#include "xbase/memo/memo_file.h"

namespace xbase::memo {

std::unique_ptr<MemoFile> openFpt(std::unique_ptr<File> file);
std::unique_ptr<MemoFile> createFpt(std::unique_ptr<File> file);
std::unique_ptr<MemoFile> openSmt(std::unique_ptr<File> file);
std::unique_ptr<MemoFile> createSmt(std::unique_ptr<File> file);
std::unique_ptr<MemoFile> openDbt(std::unique_ptr<File> file);
std::unique_ptr<MemoFile> createDbt(std::unique_ptr<File> file);

// The block number of a decimal reference ("       123"); nothing for a blank one or one that
// starts with a zero byte. Throws CorruptionError naming `memoPath` for any other form.
std::optional<std::uint32_t> decimalBlock(std::string_view reference, const std::string& memoPath);
// A decimal reference of `width` bytes, or 4 bytes LE when width is 4.
std::string blockReference(std::uint32_t block, std::size_t width);
// Block number of a reference in either form (4-byte LE or decimal).
std::optional<std::uint32_t> referencedBlock(std::string_view reference,
                                             const std::string& memoPath);

// Blocks that `bytes` bytes occupy.
inline std::uint64_t blocksFor(std::uint64_t bytes, std::uint32_t blockSize) {
    return (bytes + blockSize - 1) / blockSize;
}

}  // namespace xbase::memo
