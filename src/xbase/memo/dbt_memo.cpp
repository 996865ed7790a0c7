// dBase III DBT memo file: 512-byte blocks, next free block LE at 0; a text runs from the start
// of its block to the first 0x1A. Every write appends; old blocks are abandoned, as dBase III
// and Clipper do.

#include "xbase/error.h"
#include "xbase/io/bytes.h"
#include "xbase/lock/lock_guards.h"
#include "xbase/memo/memo_kinds.h"

namespace xbase::memo {

namespace {

constexpr std::uint32_t kBlockSize = 512;
constexpr char kEndOfText = 0x1A;

class DbtMemo final : public MemoFile {
  public:
    explicit DbtMemo(std::unique_ptr<File> file) : MemoFile(MemoKind::Dbt, std::move(file)) {
        blockSize_ = kBlockSize;
    }

    void reload() override {
        std::string header(4, '\0');
        file().readExact(0, header.data(), header.size());
        setNextFree(bytes::getLe(header, 0, 4));
    }

    std::string read(std::string_view reference) override {
        const auto block = referencedBlock(reference, file().path());
        if (!block)
            return "";
        const std::uint64_t size = file().size();
        std::uint64_t offset = std::uint64_t{*block} * kBlockSize;
        if (*block == 0 || offset >= size) {
            throw CorruptionError(
                file().path(), offset,
                "memo block " + std::to_string(*block) + " lies outside the memo file");
        }
        std::string text;
        char chunk[kBlockSize];
        while (offset < size) {
            const std::size_t got = file().readAt(offset, chunk, sizeof chunk);
            const std::string_view piece(chunk, got);
            const auto end = piece.find(kEndOfText);
            text.append(piece.substr(0, end));
            if (end != std::string_view::npos)
                return text;
            if (got == 0)
                break;
            offset += got;
        }
        throw CorruptionError(
            file().path(), std::uint64_t{*block} * kBlockSize,
            "memo at block " + std::to_string(*block) + " runs beyond the end of the memo file");
    }

    std::string write(std::string_view reference, std::string_view text) override {
        if (text.empty())
            return blankReference(static_cast<int>(reference.size()));
        if (text.find(kEndOfText) != std::string_view::npos)
            throw Error(file().path(), "a dBase memo cannot hold the byte 0x1A");
        std::optional<MemoLockGuard> lock;
        lockForWrite(lock);
        const std::uint64_t needed = blocksFor(text.size() + 2, kBlockSize);
        const std::uint64_t block = blockAtEnd(needed, 1);
        std::string data(text);
        data.append(2, kEndOfText);
        file().writeAt(block * kBlockSize, data.data(), data.size());
        advanceNextFree(block, needed, false);
        return blockReference(static_cast<std::uint32_t>(block), reference.size());
    }
};

}  // namespace

std::unique_ptr<MemoFile> openDbt(std::unique_ptr<File> file) {
    auto memo = std::make_unique<DbtMemo>(std::move(file));
    // Nothing of the header is needed to read (see MemoFile::nextFree_); a file too short to
    // hold one is refused all the same.
    if (memo->file().size() < 4)
        throw CorruptionError(memo->file().path(), 0, "unexpected end of file");
    return memo;
}

std::unique_ptr<MemoFile> createDbt(std::unique_ptr<File> file) {
    std::string header(kBlockSize, '\0');
    bytes::putLe(header, 0, 1, 4);
    header[16] = 0x03;  // dBase III's version mark
    file->writeAt(0, header.data(), header.size());
    return openDbt(std::move(file));
}

}  // namespace xbase::memo
