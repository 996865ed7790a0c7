/*
 * Implements the kind-independent part of memo files: open and create hand off to the FPT, SMT or
 * DBT implementation, and the rest are helpers those implementations share. A write calls
 * lockForWrite, picks a block (old blocks or blockAtEnd), writes the text, then calls
 * advanceNextFree to move the header's next-free field. The memo namespace functions turn a
 * record's stored reference bytes into a block number and back, in 4-byte little-endian or
 * right-aligned decimal form.
 */
#include "xbase/memo/memo_file.h"

#include <algorithm>

#include "xbase/error.h"
#include "xbase/io/bytes.h"
#include "xbase/memo/memo_kinds.h"

namespace xbase {

const char* memoExtension(MemoKind kind) {
    switch (kind) {
        case MemoKind::Fpt:
            return ".FPT";
        case MemoKind::Smt:
            return ".SMT";
        case MemoKind::Dbt:
            return ".DBT";
    }
    return ".FPT";
}

std::unique_ptr<MemoFile> MemoFile::open(MemoKind kind, std::unique_ptr<File> file) {
    switch (kind) {
        case MemoKind::Fpt:
            return memo::openFpt(std::move(file));
        case MemoKind::Smt:
            return memo::openSmt(std::move(file));
        case MemoKind::Dbt:
            return memo::openDbt(std::move(file));
    }
    // Reached only for a value outside the three enumerators; no case moved `file`, so its path
    // can still be read here.
    throw Error(file->path(), "unknown memo kind");
}

std::unique_ptr<MemoFile> MemoFile::create(MemoKind kind, std::unique_ptr<File> file) {
    switch (kind) {
        case MemoKind::Fpt:
            return memo::createFpt(std::move(file));
        case MemoKind::Smt:
            return memo::createSmt(std::move(file));
        case MemoKind::Dbt:
            return memo::createDbt(std::move(file));
    }
    throw Error(file->path(), "unknown memo kind");
}

void MemoFile::setBlockSize(std::uint32_t size, std::uint64_t at) {
    // 64 KiB is itself allowed: 0x10000 passes, 0x10001 throws.
    constexpr std::uint32_t kMaxBlockSize = 0x10000;
    if (size == 0)
        throw CorruptionError(file().path(), at, "memo block size is 0");
    if (size > kMaxBlockSize) {
        throw CorruptionError(file().path(), at,
                              "memo block size " + std::to_string(size) + " is too large");
    }
    blockSize_ = size;
}

// The guard lives in the caller's optional, so the lock stays held until the caller's write
// returns. Exclusive use reloads only until reload has once called setNextFree.
void MemoFile::lockForWrite(std::optional<MemoLockGuard>& lock) {
    if (sharedPolicy_) {
        lock.emplace(file(), *sharedPolicy_);
        reload();
    } else if (!nextFreeRead_) {
        reload();
    }
}

std::uint64_t MemoFile::blockAtEnd(std::uint64_t needed, std::uint64_t firstBlock) {
    // For example a 1000-byte file with 64-byte blocks ends at block 16 ((1000+63)/64); with
    // firstBlock 8 the text goes to block 16.
    const std::uint64_t block = std::max(memo::blocksFor(file().size(), blockSize_), firstBlock);
    // Block numbers are stored in 32 bits, so the block just after the new text must still fit in
    // them.
    if (block + needed > 0xFFFFFFFFull)
        throw Error(file().path(), "memo file is full");
    return block;
}

void MemoFile::advanceNextFree(std::uint64_t block, std::uint64_t needed, bool bigEndian) {
    // A text at block 16 taking 3 blocks gives 19, unless the file already reaches further.
    const std::uint64_t next = std::max(block + needed, memo::blocksFor(file().size(), blockSize_));
    if (next == nextFree_)
        return;
    nextFree_ = static_cast<std::uint32_t>(next);
    std::string field(4, '\0');
    if (bigEndian)
        bytes::putBe(field, 0, nextFree_, 4);
    else
        bytes::putLe(field, 0, nextFree_, 4);
    file().writeAt(0, field.data(), field.size());
}

void MemoFile::throwNotText(std::uint32_t block, std::uint32_t type) {
    throw Error(file().path(), "memo at block " + std::to_string(block) +
                                   " holds an item of type " + std::to_string(type) + ", not text");
}

std::string MemoFile::blankReference(int fieldLength) {
    // A 10-byte field gets ten blanks; only a 4-byte field, the binary form, gets zero bytes.
    return std::string(static_cast<std::size_t>(fieldLength), fieldLength == 4 ? '\0' : ' ');
}

namespace memo {

std::optional<std::uint32_t> decimalBlock(std::string_view reference, const std::string& memoPath) {
    // A zero first byte counts as no memo, like a field of blanks.
    if (reference.empty() || reference[0] == '\0')
        return std::nullopt;
    std::size_t i = 0;
    while (i < reference.size() && reference[i] == ' ')
        ++i;
    if (i == reference.size())
        return std::nullopt;
    std::uint64_t block = 0;
    for (; i < reference.size(); ++i) {
        const char c = reference[i];
        // Only leading blanks are skipped, so a blank after the first digit also throws. The early
        // check stops long digit runs before they can overflow.
        if (c < '0' || c > '9' || block > 0xFFFFFFFFull / 10) {
            throw CorruptionError(
                memoPath, 0, "memo reference '" + std::string(reference) + "' is not a number");
        }
        block = block * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // The early check lets 429496729 through, so "4294967299" reaches 4294967299 here and is
    // refused.
    if (block > 0xFFFFFFFFull)
        throw CorruptionError(memoPath, 0,
                              "memo reference " + std::to_string(block) + " too large");
    return static_cast<std::uint32_t>(block);
}

std::string blockReference(std::uint32_t block, std::size_t width) {
    if (width == 4) {
        std::string out(4, '\0');
        bytes::putLe(out, 0, block, 4);
        return out;
    }
    std::string digits = std::to_string(block);
    // Block 123 at width 10 gives seven blanks then "123".
    return std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits;
}

std::optional<std::uint32_t> referencedBlock(std::string_view reference,
                                             const std::string& memoPath) {
    if (reference.size() == 4) {
        const std::uint32_t block = bytes::getLe(reference, 0, 4);
        return block == 0 ? std::nullopt : std::optional<std::uint32_t>(block);
    }
    return decimalBlock(reference, memoPath);
}

}  // namespace memo
}  // namespace xbase
