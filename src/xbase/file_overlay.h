#pragma once
// A transaction's view of one open File: writes, size changes and lock releases are held here
// until the transaction ends, so the file itself changes only when the transaction writes it
// out (after its journal holds the original bytes) and another program never meets a lock
// released half way through a change.
//
// Until its first write or truncation the overlay passes reads and sizes through, so a file
// that other programs change meanwhile (under their locks) is seen as it is; the first change
// (made under the lock that guards it, which the transaction then keeps) fixes the original
// size. Changes within the original file are held in whole blocks of kBlockSize bytes; what
// the transaction writes past the original end (appended records, new index pages) is held as
// one run of bytes, the tail, which costs no journal and goes out in one write. Reads see the
// held blocks and the tail over the stored bytes. The owner (a Transaction) asks which original
// regions a write-out will overwrite or cut, puts them in its journal, then calls apply().
//
// Attaching makes every call on the File go through the overlay; detach() (or the destructor)
// ends that. One owner; not thread-safe. The File must outlive the overlay.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "xbase/file.h"

namespace xbase {

class FileOverlay {
  public:
    // The size of the smallest index page: a change costs the journal little more than itself.
    static constexpr std::uint64_t kBlockSize = 512;

    struct Region {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };

    // Attaches to `file`, which must have no overlay yet (throws xbase::Error otherwise).
    // `onGrow` is called after a write when the held bytes exceed `spillBytes`, so the owner
    // can write them out early.
    FileOverlay(File& file, std::size_t spillBytes, std::function<void()> onGrow);
    ~FileOverlay();
    FileOverlay(const FileOverlay&) = delete;
    FileOverlay& operator=(const FileOverlay&) = delete;

    File& file() { return file_; }
    // Whether the transaction changed the file (then originalSize() is known).
    bool touched() const { return touched_; }
    // The file's size before the transaction's first change.
    std::uint64_t originalSize() const { return originalSize_; }
    // Whether apply() would change the stored file.
    bool dirty() const {
        return touched_ &&
               (!blocks_.empty() || !tail_.empty() || size_ != storedSize_ || cutAt_ < storedSize_);
    }
    std::size_t heldBytes() const { return blocks_.size() * kBlockSize + tail_.size(); }

    // The File calls, as seen inside the transaction.
    std::size_t read(std::uint64_t offset, void* buffer, std::size_t n);
    // `was`: the n bytes the stored file holds at offset, when the caller knows them, or null.
    void write(std::uint64_t offset, const void* data, std::size_t n, const void* was = nullptr);
    std::uint64_t size() { return touched_ ? size_ : file_.doSize(); }
    void truncate(std::uint64_t size);
    bool tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive);
    void unlock(std::uint64_t offset, std::uint64_t length);
    // Whether an unlock of exactly this range is held back (the range is still locked).
    bool releaseHeldBack(std::uint64_t offset, std::uint64_t length) const;

    // Regions of the original file that apply() would overwrite or cut and that no earlier
    // call returned, ascending; reading them from the stored file gives the original bytes.
    std::vector<Region> unjournaledRegions() const;
    // Records that the journal holds these regions now.
    void markJournaled(const std::vector<Region>& regions);
    // The original bytes of a region unjournaledRegions() gave: kept from when the block was
    // first read for a change, else read from the stored file.
    std::size_t readOriginal(std::uint64_t offset, void* buffer, std::size_t n);

    // Makes the stored file durable.
    void syncStored() { file_.doSync(); }
    // Writes the held changes to the stored file and empties the overlay (the original size
    // and what was journaled stay known).
    void apply();
    // Forgets the held changes (the stored file is left as it is).
    void discard();
    // Releases the locks whose unlock was held back. Call once, at the transaction's end.
    void releaseLocks();
    // Ends the view: the File reads and writes its storage directly again.
    void detach();

  private:
    struct HeldLock {
        std::uint64_t offset;
        std::uint64_t length;
        bool exclusive;
    };

    void touch();
    // Where the tail may start: the first block boundary past both the original end and what
    // the stored file holds.
    void placeTail();
    void writeBlocks(std::uint64_t offset, const char* in, std::size_t n, const char* was);
    void readBelowTail(std::uint64_t offset, char* out, std::size_t n);
    // The held block `index`, made from `stored` (the stored block's bytes) or read from the
    // file when the overlay does not hold it yet.
    std::string& blockFor(std::uint64_t index, const char* stored = nullptr);
    void readStoredRange(std::uint64_t offset, char* out, std::size_t n);

    File& file_;
    std::size_t spillBytes_;
    std::function<void()> onGrow_;
    bool touched_ = false;
    std::uint64_t originalSize_ = 0;
    std::uint64_t storedSize_;  // what the stored file holds now
    std::uint64_t size_;        // the size the transaction sees
    std::uint64_t cutAt_;       // stored bytes from here on read as zeros (a cut not yet applied)
    std::map<std::uint64_t, std::string> blocks_;  // held blocks by block index
    // Bytes from tailStart_ on (no block is held there); between its end and size_ zeros.
    std::uint64_t tailStart_ = 0;
    std::string tail_;
    std::unordered_set<std::uint64_t> journaled_;     // original blocks the journal holds
    std::map<std::uint64_t, std::string> originals_;  // first-read original blocks, not journaled
    std::vector<HeldLock> taken_;     // ranges locked while attached and not unlocked since
    std::vector<HeldLock> released_;  // ranges unlocked while attached: still locked on the file
    std::string stored_;              // stored blocks read for one write; a run being applied
};

}  // namespace xbase
