/*
 * Opens, creates and maintains a CDX compound index. The tag directory is a B-tree of 10-byte
 * upper-case tag names, each mapped to the offset of that tag's header, and every tag becomes a
 * CdxTag with its own tree. The file is the page allocator for all of these trees, through a free
 * list whose head, together with a change counter, sits at byte 4. Loading and tag changes run
 * inside read() or write(). Their Access object takes the lock and re-reads the file when another
 * process may have written it; when the outermost write ends, finishWrite() increments the
 * counter. In write-back mode, dirty pages and header fields stay in memory until flush().
 */
#include "xbase/index/cdx/cdx_file.h"

#include <algorithm>
#include <set>

#include "xbase/error.h"
#include "xbase/index/cdx/cdx_bytes.h"
#include "xbase/index/page_write_buffer.h"

namespace xbase {

namespace {

// Tag-name length in directory keys, and the key length a directory header must carry for load()
// to accept the file.
constexpr int kDirectoryKeyLength = 10;
// A free-list head or link of all ones means an empty list, the same as 0.
constexpr std::uint32_t kNone = 0xFFFFFFFF;

// Only ASCII a-z are raised, so names compare case-blind in ASCII only; all other bytes are kept
// as they are.
std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// Strips trailing blanks and NULs from a directory key, so "AB" padded with blanks gives "AB"; a
// key made only of padding gives "".
std::string trimName(const std::string& key) {
    // The two-argument string constructor keeps the NUL in the set of trimmed characters; a plain
    // literal would end at it.
    const auto end = key.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : key.substr(0, end + 1);
}

// A tag name as the directory stores it: upper case, padded with blanks to 10 bytes.
std::string fitName(std::string_view name) {
    // resize pads to exactly 10 bytes, so "name" becomes "NAME" followed by six blanks.
    std::string key = upperAscii(name);
    key.resize(kDirectoryKeyLength, ' ');
    return key;
}

// Expects a name that is already upper case (createTag raises it first). "_X" passes, while "9A",
// "" and eleven-character names fail.
void checkName(const std::string& path, const std::string& name) {
    const bool ok =
        !name.empty() && name.size() <= 10 &&
        std::all_of(
            name.begin(), name.end(),
            [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }) &&
        !(name[0] >= '0' && name[0] <= '9');
    if (!ok) {
        throw Error(path, "bad tag name '" + name + "': 1 to 10 letters, digits or _");
    }
}

// Rounds up to whole 512-byte pages: 1000 gives 1024, 1024 stays 1024, 0 stays 0.
std::uint64_t roundUp(std::uint64_t v) {
    return (v + kCdxPageSize - 1) / kCdxPageSize * kCdxPageSize;
}

}  // namespace

CdxFile::Access::Access(CdxFile& file, bool write) : file_(file), write_(write) {
    // The lock comes first, so the refresh below sees the file as no other process can change it.
    if (file_.lock_) {
        write_ ? file_.lock_->lockWrite() : file_.lock_->lockRead();
    }
    try {
        // A write nested in an outer write returns before refreshing. writeDepth_ counts such
        // nesting, so only the outermost write's commit or destructor reaches finishWrite().
        if (write_ && file_.writeDepth_++ > 0) {
            return;
        }
        // Nobody can have written the file while our lock stayed on it.
        if (!file_.lock_ || !file_.lock_->heldThroughout()) {
            // A read always refreshes unless the lock reports it was held without a break.
            file_.refresh();
        }
    } catch (...) {
        if (write_) {
            --file_.writeDepth_;
        }
        if (file_.lock_) {
            write_ ? file_.lock_->unlockWrite() : file_.lock_->unlockRead();
        }
        throw;
    }
}

void CdxFile::Access::commit() {
    // Set before finishWrite so the destructor does not count the depth down a second time, even
    // if finishWrite throws.
    committed_ = true;
    if (--file_.writeDepth_ == 0) {
        file_.finishWrite();
    }
}

CdxFile::Access::~Access() {
    try {
        // An uncommitted outermost write still increments the counter. Errors are swallowed
        // because this can run during stack unwinding.
        if (write_ && !committed_ && --file_.writeDepth_ == 0) {
            file_.finishWrite();  // so other processes drop what they cached of a half change
        }
    } catch (...) {
    }
    try {
        if (file_.lock_) {
            write_ ? file_.lock_->unlockWrite() : file_.lock_->unlockRead();
        }
    } catch (...) {
    }
}

CdxFile::CdxFile(std::unique_ptr<File> file, const KeyMakerFactory& keys, IndexFileOptions options)
    : file_(std::move(file)), keys_(keys), options_(options) {
    // Shared mode turns write-back off, so each write reaches the file before the lock is
    // released; holdPages() can turn it back on.
    if (options_.shared) {
        lock_ = std::make_unique<IndexLock>(*file_, LockFamily::Cdx, options_.lockPolicy);
        options_.writeBack = false;
    }
}

CdxFile::~CdxFile() {
    try {
        flush();
    } catch (...) {
    }
}

void CdxFile::flush() {
    // Without write-back every page is already in the file. Header fields are written last, after
    // the directory and all tag pages.
    if (!writeBack()) {
        return;
    }
    if (directory_) {
        directory_->flush();
    }
    for (auto& t : tags_) {
        t->tree().flush();
    }
    if (headerDirty_) {
        writeCounter();
    }
}

// When write-back ends, dirty pages still held are discarded, not written, and the header flag is
// cleared. A caller who wants those changes kept calls flush() first. Write-back stays on if the
// options asked for it.
void CdxFile::holdPages(bool on) {
    if (on == held_) {
        return;
    }
    held_ = on;
    const bool back = writeBack();
    const auto apply = [&](BTree& tree) {
        if (!back && tree.dirtyPages() > 0) {
            tree.discardCache();
        }
        tree.setWriteBack(back);
    };
    if (directory_) {
        apply(*directory_);
    }
    for (auto& t : tags_) {
        apply(t->tree());
    }
    if (!back) {
        headerDirty_ = false;
    }
}

void CdxFile::writeCounter() {
    // Byte 4 holds the free-list head as 4 little-endian bytes and byte 8 the counter as
    // big-endian, so a head of 0x400 is stored as 00 04 00 00.
    std::uint8_t bytes[8];
    cdx::putLe(bytes, freeHead_, 4);
    cdx::putBe32(bytes + 4, counter_);
    file_->writeAt(4, bytes, sizeof bytes);
    headerDirty_ = false;
}

std::unique_ptr<CdxFile> CdxFile::open(std::unique_ptr<File> file, const KeyMakerFactory& keys,
                                       IndexFileOptions options) {
    std::unique_ptr<CdxFile> cdx(new CdxFile(std::move(file), keys, options));
    // load() needs the read lock and refreshed state, so it runs inside read().
    cdx->read([&] { cdx->load(); });
    return cdx;
}

std::unique_ptr<CdxFile> CdxFile::create(std::unique_ptr<File> file, const KeyMakerFactory& keys,
                                         IndexFileOptions options) {
    // The directory root is placed right after the directory header, and an empty root page is
    // written there before the file is opened like any other.
    file->truncate(0);
    CdxTagHeader header;
    header.root = kCdxHeaderSize;
    header.keyLength = kDirectoryKeyLength;
    header.options = kCdxCompact | kCdxCompound | kCdxStructure;
    const auto bytes = header.serialize();
    file->writeAt(0, bytes.data(), bytes.size());
    CdxPageCodec codec(file->path(), kDirectoryKeyLength, ' ');
    BTree::writeEmptyRoot(*file, codec, header.root);
    return open(std::move(file), keys, options);
}

CdxTagHeader CdxFile::readHeader(std::uint32_t offset) {
    std::vector<std::uint8_t> bytes(kCdxHeaderSize);
    file_->readExact(offset, bytes.data(), bytes.size());
    return CdxTagHeader::parse(path(), offset, bytes);
}

void CdxFile::load() {
    std::vector<std::uint8_t> bytes(kCdxHeaderSize);
    file_->readExact(0, bytes.data(), bytes.size());
    // A file carrying the signature at bytes 20-23 is rejected when its page-size field at byte 18
    // is not 512, or when byte 15 holds 0x21.
    if (bytes[20] == 'R' && bytes[21] == 'C' && bytes[22] == 'H' && bytes[23] == 'B' &&
        (cdx::getLe(bytes.data() + 18, 2) != kCdxPageSize || bytes[15] == 0x21)) {
        throw Error(path(), "index uses pages other than 512 bytes; not supported");
    }
    directoryHeader_ = CdxTagHeader::parse(path(), 0, bytes);
    if (directoryHeader_.keyLength != kDirectoryKeyLength ||
        (directoryHeader_.options & kCdxStructure) == 0) {
        throw CorruptionError(path(), 12, "not a compound index: bad tag directory header");
    }
    // kNone is mapped to 0, so internally 0 is the only empty-list value.
    freeHead_ = directoryHeader_.freeList == kNone ? 0 : directoryHeader_.freeList;
    counter_ = directoryHeader_.changeCounter;
    // Rounding up keeps pages appended later aligned even if the file ends in a partial page.
    fileEnd_ = roundUp(file_->size());
    directoryCodec_ = std::make_unique<CdxPageCodec>(path(), kDirectoryKeyLength, ' ');
    directory_ = std::make_unique<BTree>(*file_, *directoryCodec_,
                                         static_cast<PageAllocator&>(*this), directoryHeader_.root);
    directory_->setWriteBack(writeBack());
    directory_->setCacheLimit(options_.cachedPages);
    std::vector<std::pair<std::uint32_t, std::string>> entries;
    directory_->forEach([&](const KeyEntry& e) { entries.emplace_back(e.recno, trimName(e.key)); });
    // Sorting by header offset gives creation order and puts any duplicate offsets next to each
    // other for the check below.
    std::sort(entries.begin(), entries.end());
    // Tags whose header is unchanged keep their objects, so orders held by callers stay valid.
    std::vector<std::unique_ptr<CdxTag>> previous;
    previous.swap(tags_);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto [offset, name] = entries[i];
        // Offset 0 is the directory header, and a header must start on a page boundary.
        if (offset == 0 || offset % kCdxPageSize != 0 ||
            (i > 0 && entries[i - 1].first == offset)) {
            throw CorruptionError(path(), directoryHeader_.root,
                                  "tag directory entry with a bad header offset");
        }
        const CdxTagHeader header = readHeader(offset);
        // An object is reused only if its name, offset and every header field still match; all
        // other tags get new objects.
        const auto same = std::find_if(previous.begin(), previous.end(), [&](const auto& t) {
            return t && t->tagName() == name && t->headerOffset() == offset &&
                   t->header().root == header.root && t->header().keyLength == header.keyLength &&
                   t->header().options == header.options &&
                   t->header().descending == header.descending &&
                   t->header().keyExpression == header.keyExpression &&
                   t->header().forExpression == header.forExpression;
        });
        if (same != previous.end()) {
            (*same)->tree().discardCache();
            tags_.push_back(std::move(*same));
        } else {
            tags_.push_back(makeTag(name, offset, header));
        }
    }
    // A tag that changed may be in use up the call stack: its object lives on, unused.
    for (auto& t : previous) {
        if (t) {
            retired_.push_back(std::move(t));
        }
    }
}

// Clearing headerDirty_ keeps a stale counter or free-list head from being written over the
// restored file.
void CdxFile::reload() {
    headerDirty_ = false;
    if (directory_) {
        directory_->discardCache();
    }
    for (auto& t : tags_) {
        t->tree().discardCache();
    }
    read([&] { load(); });
}

std::unique_ptr<CdxTag> CdxFile::makeTag(const std::string& name, std::uint32_t offset,
                                         const CdxTagHeader& header) {
    // Falls back to a character shape of the stored length if the key expression fails to compile.
    KeyShape shape{'C', header.keyLength};
    std::unique_ptr<KeyMaker> maker;
    std::string error;
    try {
        // Filled apart from `shape`, so a failing expression leaves the plain character shape.
        KeyShape found = keys_.shapeOf(header.keyExpression);
        found.length = header.keyLength;
        shape = found;
        maker = keys_.make(header.keyExpression, header.forExpression, shape);
    } catch (const Error& e) {
        error = e.what();
    }
    // Numeric and date keys must be 8 bytes. A header with key length 4 for type N gets the error
    // "key length 4 for a key of type N" and no maker.
    if ((shape.type == 'N' || shape.type == 'D') && header.keyLength != 8) {
        error =
            "key length " + std::to_string(header.keyLength) + " for a key of type " + shape.type;
        maker.reset();
    }
    auto tag =
        std::make_unique<CdxTag>(*this, name, offset, header, shape, std::move(maker), error);
    tag->tree().setWriteBack(writeBack());
    tag->tree().setCacheLimit(options_.cachedPages);
    return tag;
}

void CdxFile::refresh() {
    if (!lock_) {
        return;
    }
    // Held pages and the counter they raised go out first, so the file is compared with what
    // this object wrote.
    flush();
    // Re-reads only the 8 header bytes that writeCounter() writes.
    std::uint8_t bytes[8];
    file_->readExact(4, bytes, sizeof bytes);
    std::uint32_t head = cdx::getLe(bytes, 4);
    head = head == kNone ? 0 : head;
    const std::uint32_t counter = cdx::getBe32(bytes + 4);
    // A difference in either field means the cached pages and tag list may be out of date, so all
    // of them are read again.
    if (head != freeHead_ || counter != counter_) {
        // Another program changed the file: its tags may have come, gone or moved.
        dropCaches();
        load();
    }
    // An unchanged counter leaves the size to allocate(), which reads it before it extends.
}

void CdxFile::dropCaches() {
    if (directory_) {
        directory_->dropCache();
    }
    for (auto& t : tags_) {
        t->tree().dropCache();
    }
    // The file size may have grown through another process's writes.
    fileEnd_ = roundUp(file_->size());
}

void CdxFile::finishWrite() {
    // Called once for each outermost write access, committed or not.
    ++counter_;
    headerDirty_ = true;
    if (!writeBack()) {
        // No sync: other processes read the change through the same page cache; durability is
        // the business of whoever commits a group of writes, not of every record.
        writeCounter();
        return;
    }
    std::size_t dirty = directory_->dirtyPages();
    for (auto& t : tags_) {
        dirty += t->tree().dirtyPages();
    }
    // Bounds memory in write-back mode: once more than kMaxHeldPages pages are dirty across all
    // trees, everything is written out.
    if (dirty > kMaxHeldPages) {
        flush();
    }
}

bool CdxFile::freeListSound() {
    // Pages a free list may never name: the file header and every tag header, and the roots.
    std::set<PageId> taken{0, kCdxPageSize, directoryHeader_.root};
    for (const auto& t : tags_) {
        taken.insert(t->headerOffset());
        taken.insert(t->headerOffset() + kCdxPageSize);
        taken.insert(t->header().root);
    }
    const std::uint64_t size = file_->size();
    std::set<PageId> seen;
    std::vector<std::uint8_t> bytes(kCdxPageSize);
    for (PageId page = freeHead_; page != 0 && page != kNone;) {
        // A link that is misaligned, runs past the end of the file, names a reserved page or
        // repeats is rejected. For example, 2048 → 2560 → 2048 fails on the second 2048.
        if (page % kCdxPageSize != 0 || page + kCdxPageSize > size || taken.count(page) != 0 ||
            !seen.insert(page).second) {
            return false;
        }
        file_->readExact(page, bytes.data(), bytes.size());
        // A freed page holds its link and zeros; anything else is a page still in use.
        if (std::any_of(bytes.begin() + 4, bytes.end(), [](std::uint8_t b) { return b != 0; })) {
            return false;
        }
        page = cdx::getLe(bytes.data(), 4);
    }
    return true;
}

PageId CdxFile::allocate() {
    // In shared use another program may have changed the list behind an unchanged head; the
    // change counter tells. In exclusive use only this object changes it.
    const bool recheck =
        freeHead_ != checkedFree_.head || (lock_ != nullptr && counter_ != checkedFree_.counter);
    if (freeHead_ != 0 && recheck) {
        // The whole list is checked before its first page is reused: a loop, a link into a
        // header or a live page would make the tree overwrite its own pages. A damaged list is
        // abandoned (its pages stay unused) and pages come from the end of the file instead.
        if (!freeListSound()) {
            freeHead_ = 0;
            headerDirty_ = true;
        }
        checkedFree_ = {freeHead_, counter_};
    }
    if (freeHead_ != 0) {
        const PageId page = freeHead_;
        std::uint8_t link[4];
        file_->readExact(page, link, sizeof link);
        freeHead_ = cdx::getLe(link, 4);
        // A link to the page itself ends the list, as kNone does.
        freeHead_ = freeHead_ == kNone || freeHead_ == page ? 0 : freeHead_;
        checkedFree_.head = freeHead_;  // the rest of a checked list is checked
        return page;
    }
    // The file may have grown beyond fileEnd_: with fileEnd_ at 4096 and a size of 5000, the new
    // page goes at 5120.
    fileEnd_ = std::max(fileEnd_, roundUp(file_->size()));
    const PageId page = fileEnd_;
    fileEnd_ += kCdxPageSize;
    return page;
}

void CdxFile::release(PageId page) {
    std::vector<std::uint8_t> bytes(kCdxPageSize, 0);
    cdx::putLe(bytes.data(), freeHead_, 4);
    file_->writeAt(page, bytes.data(), bytes.size());
    // headerDirty_ is not set here; writing the new head to the file is left to the later
    // finishWrite().
    freeHead_ = static_cast<std::uint32_t>(page);
}

CdxTag* CdxFile::findTag(std::string_view name) {
    const std::string wanted = upperAscii(name);
    for (auto& t : tags_) {
        if (upperAscii(t->tagName()) == wanted) {
            return t.get();
        }
    }
    return nullptr;
}

// The directory entry goes first, then the tree's pages, then both header pages. Erasing the
// object invalidates references to the tag.
void CdxFile::removeTag(std::size_t index) {
    CdxTag& victim = *tags_[index];
    const std::string key = fitName(victim.tagName());
    directory_->erase(KeyEntry{key, victim.headerOffset()});
    victim.tree().releaseAll();
    release(victim.headerOffset());
    release(victim.headerOffset() + kCdxPageSize);
    tags_.erase(tags_.begin() + static_cast<std::ptrdiff_t>(index));
}

void CdxFile::deleteTag(std::string_view name) {
    // A missing tag throws before the write lock is taken and the counter changes. The check is
    // repeated inside, since refresh may reload the tag list.
    if (findTag(name) == nullptr) {
        throw Error(path(), "no tag named " + std::string(name));
    }
    write([&] {
        const CdxTag* victim = findTag(name);
        if (victim == nullptr) {
            throw Error(path(), "no tag named " + std::string(name));
        }
        for (std::size_t i = 0; i < tags_.size(); ++i) {
            if (tags_[i].get() == victim) {
                removeTag(i);
            }
        }
    });
}

CdxTag& CdxFile::createTag(const IndexTagSpec& spec, RecordSource& source,
                           const ProgressFn& progress) {
    CdxTagHeader header;
    const std::string name = upperAscii(spec.name);
    checkName(path(), name);
    KeyShape shape = keys_.shapeOf(spec.keyExpression);
    // A character key keeps the expression's length, a logical key takes 1 byte, and any other
    // type takes 8.
    shape.length = shape.type == 'C' ? shape.length : shape.type == 'L' ? 1 : 8;
    if (shape.length < 1 || shape.length > 240) {
        throw Error(path(), "key of '" + spec.keyExpression + "' is " +
                                std::to_string(shape.length) + " bytes long; allowed 1 to 240");
    }
    // The two expressions plus two bytes must fit 512: 300 + 211 + 2 = 513 is rejected.
    if (spec.keyExpression.size() + spec.forExpression.size() + 2 > 512) {
        throw Error(path(), "key and FOR expressions of tag " + name + " are too long");
    }
    // The maker is thrown away; this call only proves that both expressions compile.
    keys_.make(spec.keyExpression, spec.forExpression, shape);  // compiles, or throws
    header.keyLength = shape.length;
    header.options = kCdxCompact | kCdxCompound | (spec.unique ? kCdxUnique : 0) |
                     (spec.forExpression.empty() ? 0 : kCdxForClause);
    header.descending = spec.descending;
    header.keyExpression = spec.keyExpression;
    header.forExpression = spec.forExpression;
    return *write([&]() -> CdxTag* {
        if (CdxTag* old = findTag(name)) {
            for (std::size_t i = 0; i < tags_.size(); ++i) {
                if (tags_[i].get() == old) {
                    removeTag(i);
                    break;
                }
            }
        }
        // The header always goes at the end of the file rather than on a free page. The root,
        // allocated after it, may reuse a free page.
        fileEnd_ = std::max(fileEnd_, roundUp(file_->size()));
        const auto offset = static_cast<std::uint32_t>(fileEnd_);
        fileEnd_ += kCdxHeaderSize;
        header.root = static_cast<std::uint32_t>(allocate());
        const auto bytes = header.serialize();
        file_->writeAt(offset, bytes.data(), bytes.size());
        auto tag = makeTag(name, offset, header);
        BTree::writeEmptyRoot(*file_, tag->codec(), header.root);
        const auto entries = tag->entriesFor(source, [&](int p) {
            if (progress) {
                // Collecting keys reports 0-80 and building reports 80-100: p = 50 gives 40, then
                // 90.
                progress(p * 4 / 5);
            }
        });
        tag->tree().build(entries, [&](int p) {
            if (progress) {
                progress(80 + p / 5);
            }
        });
        // The directory entry is added last, after the tree has been built.
        directory_->insert(KeyEntry{fitName(name), offset});
        tags_.push_back(std::move(tag));
        return tags_.back().get();
    });
}

void CdxFile::rebuild(RecordSource& source, const ProgressFn& progress) {
    // Every tag is checked before any is touched, so one unmaintainable tag stops the whole
    // rebuild.
    for (const auto& t : tags_) {
        if (!t->maintainable()) {
            throw Error(path(), "tag " + t->tagName() +
                                    " cannot be rebuilt: " + t->notMaintainableReason());
        }
    }
    write([&] {
        const int n = static_cast<int>(tags_.size());
        for (int i = 0; i < n; ++i) {
            auto& tree = tags_[static_cast<std::size_t>(i)]->tree();
            const auto entries = tags_[static_cast<std::size_t>(i)]->entriesFor(source, [&](int p) {
                if (progress) {
                    // Tag i of n gets an equal share: with n = 2, i = 1 and p = 100 this reports
                    // (100 + 80) / 2 = 90. Build progress is not reported; 100 follows at the end.
                    progress((i * 100 + p * 4 / 5) / n);
                }
            });
            tree.build(entries);
        }
        if (progress) {
            progress(100);
        }
    });
}

void CdxFile::prepareWrite(std::uint32_t recno, std::string_view before, std::string_view after) {
    prepared_.prepare(*this, tags_, recno, before, after);
}

void CdxFile::abandonWrite() {
    prepared_.abandon();
}

void CdxFile::recordWritten(std::uint32_t recno, std::string_view before, std::string_view after) {
    prepared_.apply(*this, tags_, recno, before, after);
}

void CdxFile::tablePacked() {
    // A pack leaves record numbers that the tags cannot follow, so they are rebuilt from the
    // attached source.
    if (source_ == nullptr) {
        throw Error(path(), "index cannot be rebuilt after pack: no table attached");
    }
    rebuild(*source_);
}

std::vector<PageId> CdxFile::freeListPages() {
    std::vector<PageId> pages;
    // A list longer than the file's page count plus one must loop; in a 10-page file, walking past
    // 11 pages throws.
    const std::uint64_t limit = file_->size() / kCdxPageSize + 1;
    for (std::uint32_t page = freeHead_; page != 0 && page != kNone;) {
        if (page % kCdxPageSize != 0 || pages.size() > limit) {
            throw CorruptionError(path(), 4, "free page list is damaged");
        }
        pages.push_back(page);
        std::uint8_t link[4];
        file_->readExact(page, link, sizeof link);
        page = cdx::getLe(link, 4);
    }
    return pages;
}

IndexVerifyReport CdxFile::verify() {
    // Held-back pages must reach the file first, so the size and free list read below are current.
    flush();  // the free list and file size must show held-back pages
    return read([&] {
        IndexVerifyReport report;
        std::set<PageId> used;
        auto claim = [&](PageId page, const std::string& what) {
            // Each page may belong to one owner only: a header, the directory, a tag tree or the
            // free list.
            if (!used.insert(page).second) {
                throw CorruptionError(path(), page, "page used twice (" + what + ")");
            }
        };
        claim(0, "directory header");
        claim(kCdxPageSize, "directory header");
        for (const PageId page : directory_->verify().pages) {
            claim(page, "tag directory");
        }
        for (auto& t : tags_) {
            claim(t->headerOffset(), "header of tag " + t->tagName());
            claim(t->headerOffset() + kCdxPageSize, "header of tag " + t->tagName());
            const auto shape = t->tree().verify();
            for (const PageId page : shape.pages) {
                claim(page, "tag " + t->tagName());
            }
            report.tags.push_back({t->tagName(), shape.entries, shape.depth, shape.pages.size()});
        }
        const auto freePages = freeListPages();
        for (const PageId page : freePages) {
            claim(page, "free list");
        }
        report.freePages = freePages.size();
        // Unused pages are pages in the file that nothing claims: 20 pages with 17 claimed gives
        // 3. The min keeps the subtraction from wrapping.
        const std::uint64_t total = roundUp(file_->size()) / kCdxPageSize;
        report.unusedPages =
            static_cast<std::size_t>(total - std::min<std::uint64_t>(total, used.size()));
        return report;
    });
}

}  // namespace xbase
