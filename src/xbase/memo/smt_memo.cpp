// SIx SMT memo file: 512-byte header (next free block LE at 0, block size LE at 4, "SIxMemo"
// at 8, a free list from 18 that is kept as found). A text starts right at its block; its
// length lives in the binary 10-byte reference of the record.

#include "xbase/error.h"
#include "xbase/io/bytes.h"
#include "xbase/lock/lock_guards.h"
#include "xbase/memo/memo_kinds.h"

namespace xbase::memo {

namespace {

// Texts never start inside the header: with 64-byte blocks the first usable block is 512/64 = 8.
constexpr std::uint32_t kHeaderSize = 512;
constexpr std::uint32_t kNewBlockSize = 64;
// Type stored in a reference's first two bytes; read and block reuse accept only this one.
constexpr std::uint32_t kTextType = 1;
constexpr std::size_t kReferenceSize = 10;

struct Reference {
    std::uint32_t type = 0;
    std::uint32_t length = 0;
    std::uint32_t block = 0;
};

std::optional<Reference> parse(std::string_view ref, const std::string& memoPath) {
    if (ref.size() != kReferenceSize)
        throw CorruptionError(
            memoPath, 0,
            "memo reference of " + std::to_string(ref.size()) + " bytes, SMT references have 10");
    // A blank field means no memo; ten zero bytes instead parse to block 0 and length 0, which
    // read also treats as empty.
    if (ref.find_first_not_of(' ') == std::string_view::npos)
        return std::nullopt;
    return Reference{bytes::getLe(ref, 0, 2), bytes::getLe(ref, 2, 4), bytes::getLe(ref, 6, 4)};
}

std::string format(const Reference& r) {
    std::string out(kReferenceSize, '\0');
    bytes::putLe(out, 0, r.type, 2);
    bytes::putLe(out, 2, r.length, 4);
    bytes::putLe(out, 6, r.block, 4);
    return out;
}

class SmtMemo final : public MemoFile {
  public:
    explicit SmtMemo(std::unique_ptr<File> file) : MemoFile(MemoKind::Smt, std::move(file)) {}

    // The block size from bytes 4..7 of `header` (which starts at byte `from` of the file).
    void takeBlockSize(const std::string& header, std::size_t from) {
        // `from` is the file offset of header[0], so the field's index is 4 - from: 0 for the
        // 4-byte read, 4 for the 8-byte one.
        std::uint32_t size = bytes::getLe(header, 4 - from, 4);
        // For example 0x00010040 becomes 64, while 0x00020000 has a zero low half, stays as it is
        // and is refused by setBlockSize.
        if (size > 0x10000 && (size & 0xFFFF) != 0)
            size &= 0xFFFF;  // tolerance for writers that left garbage in the high half
        setBlockSize(size, 4);
    }

    void readBlockSize() {
        std::string field(4, '\0');
        // Byte 0, the next free block, is left unread here; lockForWrite loads it through reload
        // before the first write or, when shared, before every write.
        file().readExact(4, field.data(), field.size());
        takeBlockSize(field, 4);
    }

    void reload() override {
        std::string header(8, '\0');
        file().readExact(0, header.data(), header.size());
        takeBlockSize(header, 0);
        setNextFree(bytes::getLe(header, 0, 4));
    }

    std::string read(std::string_view reference) override {
        const auto ref = parse(reference, file().path());
        if (!ref || ref->block == 0 || ref->length == 0)
            return "";
        if (ref->type != kTextType)
            throwNotText(ref->block, ref->type);
        // Block 8 with 64-byte blocks starts at offset 512, the first byte past the header; block
        // 7 would give 448 and be refused.
        const std::uint64_t offset = std::uint64_t{ref->block} * blockSize_;
        if (offset < kHeaderSize || offset + ref->length > file().size()) {
            throw CorruptionError(file().path(), offset,
                                  "memo at block " + std::to_string(ref->block) +
                                      " runs beyond the end of the memo file");
        }
        std::string text(ref->length, '\0');
        file().readExact(offset, text.data(), text.size());
        return text;
    }

    std::string write(std::string_view reference, std::string_view text) override {
        // An empty text takes no lock, writes nothing and leaves the old blocks as they are; the
        // returned reference has length 0, which read turns into "".
        if (text.empty())
            return format(Reference{kTextType, 0, 0});
        std::optional<MemoLockGuard> lock;
        lockForWrite(lock);
        const std::uint64_t needed = blocksFor(text.size(), blockSize_);
        const std::uint64_t end = blocksFor(file().size(), blockSize_);
        std::uint64_t block = 0;
        // The old text's blocks are reused only when they lie between the header and the end.
        if (const auto old = parseQuietly(reference);
            old && old->type == kTextType && old->block > 0 && old->block < nextFree_ &&
            std::uint64_t{old->block} * blockSize_ >= kHeaderSize &&
            old->block + blocksFor(old->length, blockSize_) <= end &&
            needed <= blocksFor(old->length, blockSize_)) {
            block = old->block;
        }
        if (block == 0)
            block = blockAtEnd(needed, blocksFor(kHeaderSize, blockSize_));
        file().writeAt(block * blockSize_, text.data(), text.size());
        advanceNextFree(block, needed, false);
        // The reference carries the exact byte length, since the blocks hold no header and read
        // takes exactly this many bytes.
        return format(Reference{kTextType, static_cast<std::uint32_t>(text.size()),
                                static_cast<std::uint32_t>(block)});
    }

  private:
    // A malformed old reference only rules out reuse; the new text then goes to the end instead of
    // failing the write.
    std::optional<Reference> parseQuietly(std::string_view reference) {
        try {
            return parse(reference, file().path());
        } catch (const CorruptionError&) {
            return std::nullopt;
        }
    }
};

}  // namespace

std::unique_ptr<MemoFile> openSmt(std::unique_ptr<File> file) {
    auto memo = std::make_unique<SmtMemo>(std::move(file));
    memo->readBlockSize();
    return memo;
}

std::unique_ptr<MemoFile> createSmt(std::unique_ptr<File> file) {
    std::string header(kHeaderSize, '\0');
    // The next free block starts at 8, right after the 512-byte header; the free list from byte 18
    // stays zero.
    bytes::putLe(header, 0, kHeaderSize / kNewBlockSize, 4);
    bytes::putLe(header, 4, kNewBlockSize, 4);
    header.replace(8, 7, "SIxMemo");
    file->writeAt(0, header.data(), header.size());
    return openSmt(std::move(file));
}

}  // namespace xbase::memo
