// FoxPro FPT memo file: 512-byte header (next free block BE at 0, block size BE at 6), each memo
// at the start of a block behind an 8-byte BE header (type, length).

#include "xbase/error.h"
#include "xbase/io/bytes.h"
#include "xbase/lock/lock_guards.h"
#include "xbase/memo/memo_kinds.h"

namespace xbase::memo {

namespace {

constexpr std::uint32_t kHeaderSize = 512;
constexpr std::uint32_t kNewBlockSize = 64;
constexpr std::uint32_t kTextType = 1;

class FptMemo final : public MemoFile {
  public:
    explicit FptMemo(std::unique_ptr<File> file) : MemoFile(MemoKind::Fpt, std::move(file)) {}

    // The block size from bytes 4..7 of `header` (which starts at byte `from` of the file).
    void takeBlockSize(const std::string& header, std::size_t from) {
        std::uint32_t size = bytes::getBe(header, 6 - from, 2);
        if (size == 0) {
            // Some writers keep a 32-bit size at 4; only its low half is meaningful then.
            size = bytes::getBe(header, 4 - from, 4);
            if (size > 0xFFFF && (size & 0xFFFF) != 0)
                size &= 0xFFFF;
        }
        setBlockSize(size, 6);
    }

    void readBlockSize() {
        std::string field(4, '\0');
        file().readExact(4, field.data(), field.size());
        takeBlockSize(field, 4);
    }

    void reload() override {
        std::string header(8, '\0');
        file().readExact(0, header.data(), header.size());
        takeBlockSize(header, 0);
        setNextFree(bytes::getBe(header, 0, 4));
    }

    std::string read(std::string_view reference) override {
        const auto block = referencedBlock(reference, file().path());
        if (!block)
            return "";
        const Stored stored = locate(*block);
        // Types 0 (binary), 1 (text) and 2 (object) are plain bytes; others are values of
        // engines that serialise numbers or arrays into memo fields.
        if (stored.type > 2)
            throwNotText(*block, stored.type);
        std::string text(stored.length, '\0');
        file().readExact(stored.offset + 8, text.data(), text.size());
        return text;
    }

    std::string write(std::string_view reference, std::string_view text) override {
        if (text.empty())
            return blankReference(static_cast<int>(reference.size()));
        std::optional<MemoLockGuard> lock;
        lockForWrite(lock);
        const std::uint64_t needed = blocksFor(8 + text.size(), blockSize_);
        std::uint64_t block = 0;
        if (const auto old = referencedBlock(reference, file().path()); old && fitsAt(*old, needed))
            block = *old;
        if (block == 0)
            block = blockAtEnd(needed, blocksFor(kHeaderSize, blockSize_));
        std::string data(8, '\0');
        bytes::putBe(data, 0, kTextType, 4);
        bytes::putBe(data, 4, static_cast<std::uint32_t>(text.size()), 4);
        data.append(text);
        file().writeAt(block * blockSize_, data.data(), data.size());
        advanceNextFree(block, needed, true);
        return blockReference(static_cast<std::uint32_t>(block), reference.size());
    }

  private:
    struct Stored {
        std::uint64_t offset;
        std::uint32_t type;
        std::uint32_t length;
    };

    // The memo header at `block`, checked against the file's end.
    Stored locate(std::uint32_t block) {
        const std::uint64_t offset = std::uint64_t{block} * blockSize_;
        const std::uint64_t size = file().size();
        if (offset < kHeaderSize || offset + 8 > size) {
            throw CorruptionError(
                file().path(), offset,
                "memo block " + std::to_string(block) + " lies outside the memo file");
        }
        std::string header(8, '\0');
        file().readExact(offset, header.data(), header.size());
        const Stored stored{offset, bytes::getBe(header, 0, 4), bytes::getBe(header, 4, 4)};
        if (offset + 8 + stored.length > size) {
            throw CorruptionError(
                file().path(), offset,
                "memo at block " + std::to_string(block) + " runs beyond the end of the memo file");
        }
        return stored;
    }

    // True when a text of `needed` blocks fits into the blocks the memo at `block` occupies.
    bool fitsAt(std::uint32_t block, std::uint64_t needed) {
        try {
            const Stored old = locate(block);
            return block < nextFree_ && old.type <= 2 &&
                   needed <= blocksFor(8 + old.length, blockSize_);
        } catch (const CorruptionError&) {
            return false;  // a damaged old reference is simply not reused
        }
    }
};

}  // namespace

std::unique_ptr<MemoFile> openFpt(std::unique_ptr<File> file) {
    auto memo = std::make_unique<FptMemo>(std::move(file));
    memo->readBlockSize();
    return memo;
}

std::unique_ptr<MemoFile> createFpt(std::unique_ptr<File> file) {
    std::string header(kHeaderSize, '\0');
    bytes::putBe(header, 0, kHeaderSize / kNewBlockSize, 4);
    bytes::putBe(header, 6, kNewBlockSize, 2);
    file->writeAt(0, header.data(), header.size());
    return openFpt(std::move(file));
}

}  // namespace xbase::memo
