#include "xbase/file_overlay.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "xbase/error.h"

namespace xbase {

namespace {

constexpr std::uint64_t kNoCut = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t B = FileOverlay::kBlockSize;
constexpr std::size_t kMostPerWrite = 1 << 20;
constexpr std::uint64_t kJoinedReadBlocks = 8;

// Blocks a transaction let go of, for the next ones: a commit holds hundreds of them, and
// taking them from here instead of the allocator saves an allocation and a free each.
constexpr std::size_t kMostSpareBlocks = 4096;

std::vector<std::string>& spareBlocks() {
    thread_local std::vector<std::string> spare;
    return spare;
}

// A block of B bytes whose content is undefined.
std::string newBlock() {
    auto& spare = spareBlocks();
    if (spare.empty())
        return std::string(B, '\0');
    std::string block = std::move(spare.back());
    spare.pop_back();
    return block;
}

void recycle(std::string&& block) {
    auto& spare = spareBlocks();
    if (spare.size() < kMostSpareBlocks && block.size() == B)
        spare.push_back(std::move(block));
}

// Erases [from, to) of a map of blocks, keeping the blocks for later.
template <typename Map>
void recycleRange(Map& blocks, typename Map::iterator from, typename Map::iterator to) {
    for (auto it = from; it != to; ++it)
        recycle(std::move(it->second));
    blocks.erase(from, to);
}

}  // namespace

FileOverlay::FileOverlay(File& file, std::size_t spillBytes, std::function<void()> onGrow)
    : file_(file), spillBytes_(spillBytes), onGrow_(std::move(onGrow)) {
    if (file_.overlay_ != nullptr)
        throw Error(file_.path(), "the file already belongs to a transaction");
    storedSize_ = size_ = 0;
    cutAt_ = kNoCut;
    file_.overlay_ = this;
}

void FileOverlay::touch() {
    if (touched_)
        return;
    originalSize_ = storedSize_ = size_ = file_.doSize();
    touched_ = true;
    placeTail();
}

void FileOverlay::placeTail() {
    const std::uint64_t end = std::max({originalSize_, storedSize_, size_});
    tailStart_ = (end + B - 1) / B * B;
    // What a large write-out needed is not kept for the small ones that usually follow.
    if (tail_.capacity() > kMostPerWrite * 4)
        std::string().swap(tail_);
    tail_.clear();
}

FileOverlay::~FileOverlay() {
    detach();
    recycleRange(blocks_, blocks_.begin(), blocks_.end());
    recycleRange(originals_, originals_.begin(), originals_.end());
}

void FileOverlay::detach() {
    if (file_.overlay_ == this)
        file_.overlay_ = nullptr;
}

void FileOverlay::readStoredRange(std::uint64_t offset, char* out, std::size_t n) {
    // Stored bytes past a pending cut or past the stored end read as zeros.
    const std::uint64_t limit = std::min(storedSize_, cutAt_);
    std::size_t got = 0;
    if (offset < limit) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(n, limit - offset));
        got = file_.doReadAt(offset, out, want);
    }
    std::memset(out + got, 0, n - got);
}

std::string& FileOverlay::blockFor(std::uint64_t index, const char* stored) {
    auto it = blocks_.find(index);
    if (it != blocks_.end())
        return it->second;
    std::string block = newBlock();
    if (stored != nullptr)
        std::memcpy(block.data(), stored, B);
    else
        readStoredRange(index * B, block.data(), B);
    // While nothing was cut, what was just read is the original: the journal will want it.
    if (cutAt_ == kNoCut && index * B < originalSize_ && !journaled_.count(index)) {
        std::string original = newBlock();
        std::memcpy(original.data(), block.data(), B);
        originals_.emplace(index, std::move(original));
    }
    return blocks_.emplace(index, std::move(block)).first->second;
}

std::size_t FileOverlay::read(std::uint64_t offset, void* buffer, std::size_t n) {
    if (!touched_)
        return file_.doReadAt(offset, buffer, n);
    if (offset >= size_)
        return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
    auto* out = static_cast<char*>(buffer);
    std::size_t below = 0;
    if (offset < tailStart_) {
        below = static_cast<std::size_t>(std::min<std::uint64_t>(n, tailStart_ - offset));
        readBelowTail(offset, out, below);
    }
    if (below < n) {
        const std::uint64_t at = offset + below - tailStart_;
        const std::size_t want = n - below;
        const std::size_t held =
            at < tail_.size()
                ? static_cast<std::size_t>(std::min<std::uint64_t>(want, tail_.size() - at))
                : 0;
        if (held > 0)
            std::memcpy(out + below, tail_.data() + at, held);
        std::memset(out + below + held, 0, want - held);
    }
    return n;
}

void FileOverlay::readBelowTail(std::uint64_t offset, char* out, std::size_t n) {
    std::uint64_t pos = offset;
    const std::uint64_t end = offset + n;
    auto it = blocks_.lower_bound(pos / B);
    while (pos < end) {
        const std::uint64_t index = pos / B;
        if (it != blocks_.end() && it->first == index) {
            const std::uint64_t inBlock = pos - index * B;
            const std::uint64_t take = std::min(B - inBlock, end - pos);
            std::memcpy(out + (pos - offset), it->second.data() + inBlock, take);
            pos += take;
            ++it;
            continue;
        }
        // A run of blocks the overlay does not hold: one read of the stored file.
        const std::uint64_t runEnd = it == blocks_.end() ? end : std::min(end, it->first * B);
        readStoredRange(pos, out + (pos - offset), static_cast<std::size_t>(runEnd - pos));
        pos = runEnd;
    }
}

void FileOverlay::write(std::uint64_t offset, const void* data, std::size_t n, const void* was) {
    touch();
    const auto* in = static_cast<const char*>(data);
    const std::uint64_t end = offset + n;
    std::size_t below = 0;
    if (offset < tailStart_) {
        below = static_cast<std::size_t>(std::min<std::uint64_t>(n, tailStart_ - offset));
        writeBlocks(offset, in, below, static_cast<const char*>(was));
    }
    if (below < n) {
        const auto at = static_cast<std::size_t>(offset + below - tailStart_);
        if (tail_.size() < at + (n - below))
            tail_.resize(at + (n - below), '\0');
        std::memcpy(tail_.data() + at, in + below, n - below);
    }
    size_ = std::max(size_, end);
    if (onGrow_ && heldBytes() > spillBytes_)
        onGrow_();
}

void FileOverlay::writeBlocks(std::uint64_t offset, const char* in, std::size_t n,
                              const char* was) {
    std::uint64_t pos = offset;
    const std::uint64_t end = offset + n;
    // Whole blocks whose stored bytes the caller gave need no read (while nothing is cut, the
    // stored file is what reads would see).
    if (was != nullptr && cutAt_ == kNoCut) {
        const std::uint64_t wholeEnd = std::min(end, storedSize_) / B;
        for (std::uint64_t index = (offset + B - 1) / B; index < wholeEnd; ++index)
            blockFor(index, was + (index * B - offset));
    }
    // A small write over several blocks the overlay does not hold yet (an index page larger
    // than a block) reads them from the file in one call.
    const std::uint64_t first = offset / B;
    const std::uint64_t count = n == 0 ? 0 : (end - 1) / B - first + 1;
    if (count > 1 && count <= kJoinedReadBlocks) {
        const auto held = blocks_.lower_bound(first);
        if (held == blocks_.end() || held->first >= first + count) {
            stored_.resize(static_cast<std::size_t>(count * B));
            readStoredRange(first * B, stored_.data(), stored_.size());
            for (std::uint64_t i = 0; i < count; ++i)
                blockFor(first + i, stored_.data() + i * B);
        }
    }
    while (pos < end) {
        const std::uint64_t index = pos / B;
        const std::uint64_t inBlock = pos - index * B;
        const std::uint64_t take = std::min(B - inBlock, end - pos);
        std::string& block = blockFor(index);
        std::memcpy(block.data() + inBlock, in + (pos - offset), take);
        pos += take;
    }
}

void FileOverlay::truncate(std::uint64_t size) {
    touch();
    if (size < size_) {
        const std::uint64_t kept = size > tailStart_ ? size - tailStart_ : 0;
        if (tail_.size() > kept)
            tail_.resize(static_cast<std::size_t>(kept));
        const std::uint64_t firstGone = (size + B - 1) / B;
        recycleRange(blocks_, blocks_.lower_bound(firstGone), blocks_.end());
        if (size % B != 0) {
            auto it = blocks_.find(size / B);
            if (it != blocks_.end())
                std::memset(it->second.data() + size % B, 0, B - size % B);
        }
        cutAt_ = std::min(cutAt_, size);
    }
    size_ = size;
}

bool FileOverlay::tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) {
    // A range released during the transaction is still locked on the file: take it back.
    for (auto it = released_.begin(); it != released_.end(); ++it) {
        if (it->offset == offset && it->length == length && (it->exclusive || !exclusive)) {
            taken_.push_back(*it);
            released_.erase(it);
            return true;
        }
    }
    // A shared range held back and now wanted exclusive is a second holding on the file; the
    // first stays among the released ones, so that the end of the transaction lets go of both.
    if (!file_.doTryLock(offset, length, exclusive))
        return false;
    taken_.push_back({offset, length, exclusive});
    return true;
}

void FileOverlay::unlock(std::uint64_t offset, std::uint64_t length) {
    HeldLock held{offset, length, false};
    const auto it = std::find_if(taken_.begin(), taken_.end(), [&](const HeldLock& h) {
        return h.offset == offset && h.length == length;
    });
    if (it != taken_.end()) {
        held = *it;
        taken_.erase(it);
    }
    released_.push_back(held);
}

bool FileOverlay::releaseHeldBack(std::uint64_t offset, std::uint64_t length) const {
    return std::any_of(released_.begin(), released_.end(),
                       [&](const HeldLock& h) { return h.offset == offset && h.length == length; });
}

void FileOverlay::releaseLocks() {
    std::vector<HeldLock> pending;
    pending.swap(released_);
    std::exception_ptr first;
    for (const HeldLock& h : pending) {
        try {
            file_.doUnlock(h.offset, h.length);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    taken_.clear();
    if (first)
        std::rethrow_exception(first);
}

std::vector<FileOverlay::Region> FileOverlay::unjournaledRegions() const {
    std::vector<Region> regions;
    if (!touched_)
        return regions;
    auto add = [&](std::uint64_t index) {
        if (index * B >= originalSize_ || journaled_.count(index))
            return;
        const std::uint64_t offset = index * B;
        const std::uint64_t length = std::min(B, originalSize_ - offset);
        if (!regions.empty() && regions.back().offset + regions.back().length == offset)
            regions.back().length += length;
        else
            regions.push_back({offset, length});
    };
    // Blocks the write-out overwrites, and every original block a cut removes.
    const std::uint64_t cut = std::min(cutAt_, size_);
    const std::uint64_t firstCut = cut < originalSize_ ? cut / B : kNoCut;
    for (const auto& [index, block] : blocks_) {
        if (index >= firstCut)
            break;
        add(index);
    }
    if (firstCut != kNoCut) {
        for (std::uint64_t index = firstCut; index * B < originalSize_; ++index)
            add(index);
    }
    return regions;
}

void FileOverlay::markJournaled(const std::vector<Region>& regions) {
    for (const Region& r : regions) {
        for (std::uint64_t index = r.offset / B; index * B < r.offset + r.length; ++index) {
            journaled_.insert(index);
            if (const auto kept = originals_.find(index); kept != originals_.end())
                recycleRange(originals_, kept, std::next(kept));
        }
    }
}

std::size_t FileOverlay::readOriginal(std::uint64_t offset, void* buffer, std::size_t n) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const std::uint64_t at = offset + done;
        const std::uint64_t index = at / B;
        const std::uint64_t inBlock = at - index * B;
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(B - inBlock, n - done));
        const auto kept = originals_.find(index);
        if (kept != originals_.end()) {
            std::memcpy(out + done, kept->second.data() + inBlock, take);
        } else if (file_.doReadAt(at, out + done, take) != take) {
            return done;
        }
        done += take;
    }
    return done;
}

void FileOverlay::apply() {
    if (!touched_)
        return;
    if (cutAt_ < storedSize_) {
        file_.doTruncate(cutAt_);
        storedSize_ = cutAt_;
    }
    // Adjacent held blocks go out in one write of at most kMostPerWrite bytes (a large tag
    // build holds many megabytes); nothing past the transaction's size. The runs go from the
    // end of the file to its start: a program that reads a header without waiting for the lock
    // (opening the table) then never sees a count or pointer before what it counts is there.
    std::vector<std::pair<std::uint64_t, std::size_t>> runs;  // first block, blocks
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        const std::uint64_t first = it->first;
        std::size_t blocks = 0;
        while (it != blocks_.end() && it->first == first + blocks && blocks * B < kMostPerWrite) {
            ++blocks;
            ++it;
        }
        runs.emplace_back(first, blocks);
    }
    if (!tail_.empty() && tailStart_ < size_) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(tail_.size(), size_ - tailStart_));
        file_.doWriteAt(tailStart_, tail_.data(), n);
        storedSize_ = std::max(storedSize_, tailStart_ + n);
    }
    std::string& run = stored_;
    for (auto r = runs.rbegin(); r != runs.rend(); ++r) {
        const std::uint64_t offset = r->first * B;
        if (offset >= size_)
            continue;
        const auto held = blocks_.find(r->first);
        const char* bytes = held->second.data();
        if (r->second > 1) {
            run.clear();
            for (auto it = held; run.size() < r->second * B; ++it)
                run += it->second;
            bytes = run.data();
        }
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(r->second * B, size_ - offset));
        file_.doWriteAt(offset, bytes, n);
        storedSize_ = std::max(storedSize_, offset + n);
    }
    if (storedSize_ != size_) {
        file_.doTruncate(size_);
        storedSize_ = size_;
    }
    recycleRange(blocks_, blocks_.begin(), blocks_.end());
    cutAt_ = kNoCut;
    placeTail();
}

void FileOverlay::discard() {
    recycleRange(blocks_, blocks_.begin(), blocks_.end());
    recycleRange(originals_, originals_.begin(), originals_.end());
    tail_.clear();
    cutAt_ = kNoCut;
    touched_ = false;
}

}  // namespace xbase
