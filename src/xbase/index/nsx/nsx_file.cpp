/*
 * Manages one NSX compound index file by loading page 0's tag directory and each tag's header page
 * into NsxTag objects, then serving every read and change through read() and write(). Their Access
 * guard takes the shared lock and refreshes from disk when another process may have written. On
 * the outermost write it bumps the version and writes or marks the header. Tags are created,
 * replaced, deleted and rebuilt inside write(), and their trees take pages from allocate(), which
 * pops the on-disk free chain before growing the file, and return them through release(). seen_
 * keeps page 0's counters as last read or written, so refresh() can skip an unchanged file.
 */
#include "xbase/index/nsx/nsx_file.h"

#include <algorithm>
#include <set>

#include "xbase/error.h"
#include "xbase/index/key_encoding.h"
#include "xbase/index/page_write_buffer.h"

namespace xbase::nsx {

namespace {

// Only a to z are folded; every other byte, non-ASCII included, passes unchanged, so tag names
// compare case-blind for ASCII letters only.
std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Callers pass the already upper-cased name, so "tag_1" is checked as "TAG_1" and passes, while
// "1TAG" fails on its first character and an empty or over-long name fails on size.
void checkName(const std::string& path, const std::string& name) {
    const bool ok =
        !name.empty() && name.size() <= kMaxTagName &&
        std::all_of(
            name.begin(), name.end(),
            [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }) &&
        !(name[0] >= '0' && name[0] <= '9');
    if (!ok)
        throw Error(path, "bad tag name '" + name + "': 1 to 11 letters, digits or _");
}

// Rounds a byte count up to whole pages: one page plus one byte gives two pages, an exact multiple
// stays as it is, and 0 stays 0.
std::uint64_t roundUp(std::uint64_t v) {
    return (v + kPageSize - 1) / kPageSize * kPageSize;
}

}  // namespace

// The lock is taken before anything is read. A nested write access only raises writeDepth_ and
// returns, so just the outermost one refreshes and later runs finishWrite. The catch undoes the
// depth and the lock itself, because a constructor that throws never reaches the destructor.
NsxFile::Access::Access(NsxFile& file, bool write) : file_(file), write_(write) {
    if (file_.lock_)
        write_ ? file_.lock_->lockWrite() : file_.lock_->lockRead();
    try {
        if (write_ && file_.writeDepth_++ > 0)
            return;
        // Nobody can have written the file while our lock stayed on it.
        if (!file_.lock_ || !file_.lock_->heldThroughout())
            file_.refresh();
    } catch (...) {
        if (write_)
            --file_.writeDepth_;
        if (file_.lock_)
            write_ ? file_.lock_->unlockWrite() : file_.lock_->unlockRead();
        throw;
    }
}

// Only the commit that brings the depth back to zero runs finishWrite, so nested writes inside one
// outer write bump the version once.
void NsxFile::Access::commit() {
    committed_ = true;
    if (--file_.writeDepth_ == 0)
        file_.finishWrite();
}

// Both steps are wrapped separately so the unlock still happens when finishWrite throws, and
// nothing escapes a destructor that may run during unwinding.
NsxFile::Access::~Access() {
    try {
        if (write_ && !committed_ && --file_.writeDepth_ == 0)
            file_.finishWrite();  // so other processes drop what they cached of a half change
    } catch (...) {
    }
    try {
        if (file_.lock_)
            write_ ? file_.lock_->unlockWrite() : file_.lock_->unlockRead();
    } catch (...) {
    }
}

// Shared mode turns off write-back so each change reaches the file before the lock is released;
// holdPages can still hold pages during a transaction through held_.
NsxFile::NsxFile(std::unique_ptr<File> file, const KeyMakerFactory& keys, IndexFileOptions options)
    : file_(std::move(file)), keys_(keys), options_(options) {
    if (options_.shared) {
        lock_ = std::make_unique<IndexLock>(*file_, LockFamily::Nsx, options_.lockPolicy);
        options_.writeBack = false;
    }
}

NsxFile::~NsxFile() {
    try {
        flush();
    } catch (...) {
    }
}

// Tree pages are written before the header, keeping the rule that the header never counts pages
// the file does not yet hold, which checkedFileSize relies on.
void NsxFile::flush() {
    for (auto& t : tags_)
        t->tree().flush();
    if (headerDirty_)
        writeHeader();
}

// The constructor is private, hence the plain new; load runs inside a read access so the first
// read happens under the lock.
std::unique_ptr<NsxFile> NsxFile::open(std::unique_ptr<File> file, const KeyMakerFactory& keys,
                                       IndexFileOptions options) {
    std::unique_ptr<NsxFile> nsx(new NsxFile(std::move(file), keys, options));
    nsx->read([&] { nsx->load(); });
    return nsx;
}

// The default header records a size of one page, just page 0, so the first allocate() in the new
// file hands out the page right after it.
std::unique_ptr<NsxFile> NsxFile::create(std::unique_ptr<File> file, const KeyMakerFactory& keys,
                                         IndexFileOptions options) {
    file->truncate(0);
    FileHeader header;
    header.fileSize = kPageSize;
    const auto bytes = header.serialize();
    file->writeAt(0, bytes.data(), bytes.size());
    return open(std::move(file), keys, options);
}

// A smaller stored size is accepted and replaced by the real one: with a file of two full pages
// plus a partial third and a header saying two pages, this returns three pages, so new pages go
// after the partial tail.
PageId NsxFile::checkedFileSize(PageId stored) {
    // Writers put pages before the header that counts them, so a header claiming more than
    // the file holds is damage; new pages would otherwise land far beyond the end.
    const PageId actual = roundUp(file_->size());
    if (stored > actual)
        throw CorruptionError(path(), 10, "NSX header says the file is longer than it is");
    return actual;
}

// Reads page 0 and every tag header page again, so it must run under a lock. seen_ takes the fresh
// counters so refresh can compare against them later.
void NsxFile::load() {
    std::vector<std::uint8_t> bytes(kPageSize);
    file_->readExact(0, bytes.data(), bytes.size());
    header_ = FileHeader::parse(path(), bytes);
    header_.fileSize = checkedFileSize(header_.fileSize);
    std::copy_n(bytes.begin(), kCountersSize, seen_.begin());
    // Tags whose header is unchanged keep their objects, so orders held by callers stay valid.
    std::vector<std::unique_ptr<NsxTag>> previous;
    previous.swap(tags_);
    std::set<PageId> seen;
    for (const auto& entry : header_.tags) {
        // The set catches two directory entries naming the same header page, which would otherwise
        // give two tag objects one tree.
        if (!seen.insert(entry.header).second || entry.header + kPageSize > file_->size())
            throw CorruptionError(path(), 14, "tag directory points to a bad header page");
        std::vector<std::uint8_t> tagBytes(kPageSize);
        file_->readExact(entry.header, tagBytes.data(), tagBytes.size());
        const TagHeader header =
            TagHeader::parse(path(), entry.header, header_.pageNumbers, tagBytes);
        const auto same = std::find_if(previous.begin(), previous.end(), [&](const auto& t) {
            return t && t->tagName() == entry.name && t->headerPage() == entry.header &&
                   t->header().keyExpression == header.keyExpression &&
                   t->header().forExpression == header.forExpression &&
                   t->header().keyLength == header.keyLength &&
                   t->header().typeLetter() == header.typeLetter() &&
                   t->header().unique == header.unique &&
                   t->header().descending == header.descending;
        });
        // The root page is not among the compared fields, so a kept tag still rereads it in case
        // another writer moved it.
        if (same != previous.end()) {
            (*same)->reloadRoot();
            tags_.push_back(std::move(*same));
        } else {
            tags_.push_back(makeTag(entry.name, entry.header, header));
        }
    }
    // A tag that changed may be in use up the call stack: its object lives on, unused.
    for (auto& t : previous) {
        if (t)
            retired_.push_back(std::move(t));
    }
}

// Clearing the flags and dropping cached pages first means the flush inside refresh finds no held
// header or pages to write over the file as it now stands.
void NsxFile::reload() {
    directoryChanged_ = false;
    headerDirty_ = false;
    for (auto& t : tags_)
        t->tree().discardCache();
    read([&] { load(); });
}

// The stored type and length win over what the expression computes. A compile failure or type
// mismatch, for example computed 'N' against a stored 'C', becomes error text handed to the tag
// with a null maker instead of being thrown, so one bad expression does not stop the file from
// loading. Only xbase::Error is caught here; other exceptions propagate.
std::unique_ptr<NsxTag> NsxFile::makeTag(const std::string& name, PageId page,
                                         const TagHeader& header) {
    KeyShape shape{header.typeLetter(), header.keyLength};
    std::unique_ptr<KeyMaker> maker;
    std::string error;
    try {
        const KeyShape computed = keys_.shapeOf(header.keyExpression);
        if (computed.type != shape.type)
            throw Error(path(), std::string("key expression gives type ") + computed.type +
                                    " but the tag holds type " + shape.type);
        maker = keys_.make(header.keyExpression, header.forExpression, shape);
    } catch (const Error& e) {
        error = e.what();
    }
    auto tag = std::make_unique<NsxTag>(*this, name, page, header, shape, std::move(maker), error);
    // A new tag follows the file's current write-back state and page cache limit.
    tag->tree().setWriteBack(writeBack());
    tag->tree().setCacheLimit(options_.cachedPages);
    return tag;
}

// Without a lock no other process can have written, so there is nothing to compare.
void NsxFile::refresh() {
    if (!lock_)
        return;
    // Held pages and the header they changed go out first, so the file is compared with what
    // this object wrote.
    flush();
    // Every writer changes the counters: while they hold what this object last read or wrote,
    // nothing else needs reading.
    std::array<std::uint8_t, kCountersSize> counters{};
    file_->readExact(0, counters.data(), counters.size());
    if (counters == seen_)
        return;
    std::vector<std::uint8_t> bytes(kPageSize);
    file_->readExact(0, bytes.data(), bytes.size());
    FileHeader now = FileHeader::parse(path(), bytes);
    now.fileSize = checkedFileSize(now.fileSize);
    // Changed counters with the same version, free head and size need only seen_ updated; any
    // difference in those three reloads the tag list.
    if (now.version == header_.version && now.freePage == header_.freePage &&
        now.fileSize == header_.fileSize) {
        std::copy_n(bytes.begin(), kCountersSize, seen_.begin());
        return;
    }
    // Another program changed the file: its tags may have come, gone or moved.
    load();
}

// The version is a 16-bit counter raised once per outermost write and wraps around. Without
// write-back the header goes out at once; with it the header is only marked dirty, and everything
// is flushed once the pages held by all trees together exceed kMaxHeldPages.
void NsxFile::finishWrite() {
    ++header_.version;
    if (!writeBack()) {
        writeHeader();
        return;
    }
    headerDirty_ = true;
    std::size_t held = 0;
    for (auto& t : tags_)
        held += t->tree().heldPages();
    if (held > kMaxHeldPages)
        flush();
}

// When write-back ends, pages held in the trees are discarded rather than written and the dirty
// header flag is cleared, so a caller that wants those changes kept must call flush() before
// switching off.
void NsxFile::holdPages(bool on) {
    if (on == held_)
        return;
    held_ = on;
    const bool back = writeBack();
    for (auto& t : tags_) {
        NsxTree& tree = t->tree();
        if (!back && tree.heldPages() > 0)
            tree.discardCache();
        tree.setWriteBack(back);
    }
    if (!back)
        headerDirty_ = false;
}

void NsxFile::writeHeader() {
    const auto bytes = header_.serialize();
    // Only the counter prefix is written unless tags were added or removed, so ordinary record
    // writes leave the directory bytes alone.
    file_->writeAt(0, bytes.data(), directoryChanged_ ? bytes.size() : kCountersSize);
    // seen_ takes what was just written so the next refresh does not mistake this object's own
    // write for another process's.
    std::copy_n(bytes.begin(), kCountersSize, seen_.begin());
    directoryChanged_ = false;
    headerDirty_ = false;
}

// The free chain's head must be page-aligned, not page 0, inside the file and carry the free mark.
// Its link sits in bytes 6 to 9, low byte first. A link of 0 or kNoFreePage ends the chain, and in
// the page-number variant the link is multiplied by kPageSize. With no free page the recorded size
// grows by one page and nothing is written; the page exists on disk only once the caller writes
// it.
PageId NsxFile::allocate() {
    if (header_.freePage != kNoPage) {
        const PageId page = header_.freePage;
        if (page % kPageSize != 0 || page == 0 || page + kPageSize > file_->size())
            throw CorruptionError(path(), 6, "free page chain points outside the file");
        std::uint8_t head[10];
        file_->readExact(page, head, sizeof head);
        if (head[0] != kFreePageMark)
            throw CorruptionError(path(), page, "free page chain reaches a page in use");
        const std::uint32_t next = head[6] | (head[7] << 8) | (head[8] << 16) |
                                   (static_cast<std::uint32_t>(head[9]) << 24);
        header_.freePage = next == 0 || next == kNoFreePage
                               ? kNoPage
                               : (pageNumbers() ? PageId{next} * kPageSize : PageId{next});
        return page;
    }
    const PageId page = header_.fileSize;
    header_.fileSize += kPageSize;
    return page;
}

// Writes a whole zeroed page carrying the free mark and a link to the old head, encoded the way
// allocate decodes it, then makes this page the head, so the next allocate returns the page
// released last.
void NsxFile::release(PageId page) {
    std::vector<std::uint8_t> bytes(kPageSize, 0);
    bytes[0] = kFreePageMark;
    const std::uint32_t next =
        header_.freePage == kNoPage
            ? kNoFreePage
            : static_cast<std::uint32_t>(pageNumbers() ? header_.freePage / kPageSize
                                                       : header_.freePage);
    for (int i = 0; i < 4; ++i)
        bytes[6 + i] = static_cast<std::uint8_t>(next >> (8 * i));
    file_->writeAt(page, bytes.data(), bytes.size());
    header_.freePage = page;
}

NsxTag* NsxFile::findTag(std::string_view name) {
    const std::string wanted = upperAscii(name);
    for (auto& t : tags_)
        if (upperAscii(t->tagName()) == wanted)
            return t.get();
    return nullptr;
}

// With keepSlot only the tree's pages are freed; the header page and both list entries stay for
// createTag to reuse in place. Otherwise tags_ and header_.tags are erased at the same index,
// which keeps the two lists parallel.
void NsxFile::removeTag(std::size_t index, bool keepSlot) {
    NsxTag& victim = *tags_[index];
    victim.tree().releaseAll();
    if (keepSlot)
        return;
    release(victim.headerPage());
    tags_.erase(tags_.begin() + static_cast<std::ptrdiff_t>(index));
    header_.tags.erase(header_.tags.begin() + static_cast<std::ptrdiff_t>(index));
    directoryChanged_ = true;
}

// The search runs by pointer after findTag so the index passed to removeTag matches the same tag
// in both lists.
void NsxFile::deleteTag(std::string_view name) {
    write([&] {
        const NsxTag* victim = findTag(name);
        if (victim == nullptr)
            throw Error(path(), "no tag named " + std::string(name));
        for (std::size_t i = 0; i < tags_.size(); ++i) {
            if (tags_[i].get() == victim) {
                removeTag(i, false);
                return;
            }
        }
    });
}

NsxTag& NsxFile::createTag(const IndexTagSpec& spec, RecordSource& source,
                           const ProgressFn& progress) {
    // Every check and the expression compile run before the write lock is taken, so a bad spec
    // throws without touching the file.
    const std::string name = upperAscii(spec.name);
    checkName(path(), name);
    KeyShape shape = keys_.shapeOf(spec.keyExpression);
    // Only character keys keep the computed length; logical keys take 1 and every other type takes
    // 8, so a date key is stored as 8 bytes.
    shape.length = shape.type == 'C' ? shape.length : shape.type == 'L' ? 1 : 8;
    if (shape.length < 1 || shape.length > 250)
        throw Error(path(), "key of '" + spec.keyExpression + "' is " +
                                std::to_string(shape.length) + " bytes long; allowed 1 to 250");
    if (spec.keyExpression.size() > kMaxExpression || spec.forExpression.size() > kMaxExpression)
        throw Error(path(), "key or FOR expression of tag " + name + " is over 256 characters");
    keys_.make(spec.keyExpression, spec.forExpression, shape);  // compiles, or throws
    TagHeader header;
    header.keyType = TagHeader::typeCode(shape.type);
    header.keyLength = shape.length;
    header.unique = spec.unique;
    header.descending = spec.descending;
    header.keyExpression = spec.keyExpression;
    header.forExpression = spec.forExpression;
    // A replaced tag keeps its directory slot and header page and gets a new root; a new tag gets
    // a new header page. Only a new tag is checked against kMaxTags.
    return *write([&]() -> NsxTag* {
        std::size_t slot = tags_.size();
        PageId headerPage = 0;
        if (NsxTag* old = findTag(name)) {
            slot = static_cast<std::size_t>(
                std::find_if(tags_.begin(), tags_.end(),
                             [old](const auto& t) { return t.get() == old; }) -
                tags_.begin());
            headerPage = old->headerPage();
            removeTag(slot, true);
        } else {
            if (tags_.size() == kMaxTags)
                throw Error(path(), "index already holds 50 tags");
            headerPage = allocate();
        }
        header.root = allocate();
        const auto bytes = header.serialize(pageNumbers());
        file_->writeAt(headerPage, bytes.data(), bytes.size());
        NsxTree::writeEmptyRoot(
            *file_, PageFormat{path(), header.keyLength, keyPadByte(shape.type), pageNumbers()},
            header.root);
        auto tag = makeTag(name, headerPage, header);
        // Progress is split so gathering keys reports 0 to 80 and building reports 80 to 100: p =
        // 50 gives 40 in the first phase and 90 in the second.
        const auto entries = tag->entriesFor(source, [&](int p) {
            if (progress)
                progress(p * 4 / 5);
        });
        tag->tree().build(entries, source.recordCount(), [&](int p) {
            if (progress)
                progress(80 + p / 5);
        });
        tag->saveRoot();
        // A slot equal to the list size means a new tag, appended to both lists. A replaced tag's
        // directory entry already holds the same name and header page.
        if (slot == tags_.size()) {
            tags_.push_back(std::move(tag));
            header_.tags.push_back({name, headerPage});
        } else {
            tags_[slot] = std::move(tag);
        }
        // Set in both cases so the finishing header write covers the directory and not just the
        // counters.
        directoryChanged_ = true;
        return tags_[slot].get();
    });
}

void NsxFile::rebuild(RecordSource& source, const ProgressFn& progress) {
    // Every tag is checked before the lock is taken, so one tag that cannot be rebuilt leaves all
    // of them untouched.
    for (const auto& t : tags_)
        if (!t->maintainable())
            throw Error(path(), "tag " + t->tagName() +
                                    " cannot be rebuilt: " + t->notMaintainableReason());
    write([&] {
        const int n = static_cast<int>(tags_.size());
        for (int i = 0; i < n; ++i) {
            NsxTag& tag = *tags_[static_cast<std::size_t>(i)];
            const auto entries = tag.entriesFor(source, [&](int p) {
                if (progress)
                    progress((i * 100 + p * 4 / 5) / n);
            });
            tag.tree().build(entries, source.recordCount());
            tag.saveRoot();
        }
        if (progress)
            progress(100);
    });
}

// The three listener calls hand prepared_ this file and the tag list as it stands at the time of
// each call.
void NsxFile::prepareWrite(std::uint32_t recno, std::string_view before, std::string_view after) {
    prepared_.prepare(*this, tags_, recno, before, after);
}

void NsxFile::abandonWrite() {
    prepared_.abandon();
}

void NsxFile::recordWritten(std::uint32_t recno, std::string_view before, std::string_view after) {
    prepared_.apply(*this, tags_, recno, before, after);
}

void NsxFile::tablePacked() {
    // The source comes from setRecordSource; without one, pack cannot bring the tags back in step.
    if (source_ == nullptr)
        throw Error(path(), "index cannot be rebuilt after pack: no table attached");
    rebuild(*source_);
}

// Applies the same checks as allocate to every link, and also stops after one more entry than the
// file has pages, so a looping chain throws instead of running forever.
std::vector<PageId> NsxFile::freeChain() {
    std::vector<PageId> pages;
    const std::uint64_t limit = file_->size() / kPageSize + 1;
    for (PageId page = header_.freePage; page != kNoPage;) {
        if (page == 0 || page % kPageSize != 0 || page + kPageSize > file_->size() ||
            pages.size() > limit)
            throw CorruptionError(path(), 6, "free page chain is damaged");
        pages.push_back(page);
        std::uint8_t head[10];
        file_->readExact(page, head, sizeof head);
        if (head[0] != kFreePageMark)
            throw CorruptionError(path(), page, "free page chain reaches a page in use");
        const std::uint32_t next = head[6] | (head[7] << 8) | (head[8] << 16) |
                                   (static_cast<std::uint32_t>(head[9]) << 24);
        page = next == 0 || next == kNoFreePage
                   ? kNoPage
                   : (pageNumbers() ? PageId{next} * kPageSize : PageId{next});
    }
    return pages;
}

IndexVerifyReport NsxFile::verify() {
    // Runs under a read access after the flush. Every page may be claimed once: page 0, each tag
    // header, each tree page and each free page. Anything claimed twice throws.
    flush();  // the file size must show held-back pages
    return read([&] {
        IndexVerifyReport report;
        std::set<PageId> used;
        auto claim = [&](PageId page, const std::string& what) {
            if (!used.insert(page).second)
                throw CorruptionError(path(), page, "page used twice (" + what + ")");
        };
        claim(0, "file header");
        for (auto& t : tags_) {
            claim(t->headerPage(), "header of tag " + t->tagName());
            const auto shape = t->tree().verify();
            for (const PageId page : shape.pages)
                claim(page, "tag " + t->tagName());
            report.tags.push_back({t->tagName(), shape.entries, shape.depth, shape.pages.size()});
        }
        const auto chain = freeChain();
        for (const PageId page : chain)
            claim(page, "free chain");
        report.freePages = chain.size();
        // Pages neither claimed nor free count as unused: a ten-page file with eight claimed
        // reports two. The min keeps the subtraction from wrapping below zero.
        const std::uint64_t total = roundUp(file_->size()) / kPageSize;
        report.unusedPages =
            static_cast<std::size_t>(total - std::min<std::uint64_t>(total, used.size()));
        return report;
    });
}

}  // namespace xbase::nsx
