#include "xbase/memo/memo_file.h"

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

std::string MemoFile::blankReference(int fieldLength) {
    return std::string(static_cast<std::size_t>(fieldLength), fieldLength == 4 ? '\0' : ' ');
}

namespace memo {

std::optional<std::uint32_t> decimalBlock(std::string_view reference, const std::string& memoPath) {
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
        if (c < '0' || c > '9' || block > 0xFFFFFFFFull / 10) {
            throw CorruptionError(
                memoPath, 0, "memo reference '" + std::string(reference) + "' is not a number");
        }
        block = block * 10 + static_cast<std::uint64_t>(c - '0');
    }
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
