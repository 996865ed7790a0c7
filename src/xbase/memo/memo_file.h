#pragma once
// Memo files: the texts of a table's memo fields, kept outside the records. A record's memo
// field holds a reference into the memo file; its form depends on the memo kind:
//   FPT (FoxPro):   block number, 10 ASCII digits right-aligned (or 4 bytes LE in VFP tables);
//                   each memo starts with an 8-byte big-endian block header (type, length);
//   SMT (SIx):      10 binary bytes: type (2, LE), length (4, LE), block (4, LE); the text
//                   starts right at its block, with no header;
//   DBT (dBase III): block number as for FPT; 512-byte blocks, text ended by 0x1A.
// Texts are raw bytes in the table's code page; the table converts them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "xbase/file.h"
#include "xbase/lock/lock_guards.h"
#include "xbase/lock/lock_policy.h"

namespace xbase {

enum class MemoKind { Fpt, Smt, Dbt };

// The usual extension of a memo kind, upper case: ".FPT", ".SMT", ".DBT".
const char* memoExtension(MemoKind kind);

// One open memo file. Not thread-safe; one owner (the table).
class MemoFile {
  public:
    virtual ~MemoFile() = default;
    MemoFile(const MemoFile&) = delete;
    MemoFile& operator=(const MemoFile&) = delete;

    // Opens an existing memo file; reads and checks its header (CorruptionError when it is
    // short or names a block size of 0 or above 64 KiB).
    static std::unique_ptr<MemoFile> open(MemoKind kind, std::unique_ptr<File> file);
    // Writes the header of a new, empty memo file (64-byte blocks for FPT and SMT) into `file`,
    // which must be empty.
    static std::unique_ptr<MemoFile> create(MemoKind kind, std::unique_ptr<File> file);

    // The reference a field of `fieldLength` bytes holds when it has no memo: blanks, or
    // zero bytes for a 4-byte binary block number.
    static std::string blankReference(int fieldLength);

    // The text `reference` (a memo field's stored bytes) points to; "" for no memo.
    // Throws CorruptionError naming this file when the reference is malformed or points beyond
    // the end of the file, xbase::Error when the memo holds something other than text.
    virtual std::string read(std::string_view reference) = 0;

    // Stores `text` for a field that now holds `reference` and returns the field's new
    // reference (same length). The old blocks are reused when the text fits into them,
    // otherwise the text goes to the end of the file. An empty text gives a no-memo reference
    // and writes nothing. In shared use the memo lock is held around the allocation.
    virtual std::string write(std::string_view reference, std::string_view text) = 0;

    // Reads the header again (after a rollback put the file back).
    virtual void reload() = 0;

    MemoKind kind() const { return kind_; }
    File& file() { return *file_; }
    std::uint32_t blockSize() const { return blockSize_; }

    // From now on every write takes the memo file lock (waiting per `policy`) and re-reads
    // the header under it, as other programs may append to the file meanwhile.
    void shareWith(LockPolicy policy) { sharedPolicy_ = policy; }

  protected:
    MemoFile(MemoKind kind, std::unique_ptr<File> file) : kind_(kind), file_(std::move(file)) {}

    // Sets the block size a header names (found at `at`), refusing 0 and sizes above 64 KiB:
    // no writer uses those, and a new text would land gigabytes into the file.
    void setBlockSize(std::uint32_t size, std::uint64_t at);
    // In shared use, takes the memo lock into `lock` (waiting per the policy) and reads the
    // header again under it; in exclusive use reads the header before the first write.
    void lockForWrite(std::optional<MemoLockGuard>& lock);
    // What the header's first four bytes say, as read by reload().
    void setNextFree(std::uint32_t block) {
        nextFree_ = block;
        nextFreeRead_ = true;
    }
    // The block a new text of `needed` blocks goes to: the file's end, whatever the header's
    // next free block says (a damaged one below the end would overwrite earlier texts, one far
    // above it would leave a hole or use up the block numbers), and never below `firstBlock`.
    // Throws when the block numbers run out.
    std::uint64_t blockAtEnd(std::uint64_t needed, std::uint64_t firstBlock);
    // After a text of `needed` blocks went to `block`: points the header's next free block
    // (4 bytes at offset 0 in the given byte order) past it and past the file's end, written
    // only when it changes and only now that the text is in place.
    void advanceNextFree(std::uint64_t block, std::uint64_t needed, bool bigEndian);
    [[noreturn]] void throwNotText(std::uint32_t block, std::uint32_t type);

    std::optional<LockPolicy> sharedPolicy_;
    std::uint32_t blockSize_ = 0;
    // As the header last read or written says. Only writers need it, and they read it: under
    // the memo lock in shared use, before the first write in exclusive use. Opening reads the
    // block size alone: another program holds byte 0 locked while it allocates (all through
    // a transaction), and on Windows that lock keeps the byte from being read at all.
    std::uint32_t nextFree_ = 0;
    bool nextFreeRead_ = false;

  private:
    MemoKind kind_;
    std::unique_ptr<File> file_;
};

}  // namespace xbase
