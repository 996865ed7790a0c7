#pragma once
// A CDX compound index file: the tag directory and its tags (layout in the project's format
// notes on CDX; page and header codecs in cdx_codec.h and cdx_header.h).
//
// One object per open file and one owner; not thread-safe. In shared mode every access takes the
// file's index lock (xbase/lock/index_lock.h): reads shared, writes exclusive. After taking it the
// file re-reads the free-list head and the change counter and drops its cached pages when
// another process changed them; after each write it increments the change counter before it
// unlocks. When another process changed the file, the tag list and tag headers are read again.
//
// As a RecordWriteListener the file keeps every tag right on record writes: an appended record
// gets its keys, an edited one changes a tag only when its key or FOR membership changed,
// deletion marks change nothing, a pack rebuilds every tag from the RecordSource.
//
// Damaged files throw CorruptionError and are never written by reads.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "xbase/file.h"
#include "xbase/index/cdx/cdx_tag.h"
#include "xbase/index/index_specs.h"
#include "xbase/index/key_maker.h"
#include "xbase/index/page_codec.h"
#include "xbase/index/tag_changes.h"
#include "xbase/lock/index_lock.h"
#include "xbase/order.h"

namespace xbase {

class CdxFile : public RecordWriteListener, private PageAllocator {
  public:
    // Opens an existing file. `keys` turns tag expressions into key makers and must outlive the
    // CdxFile. Throws CorruptionError for a file that is not a readable CDX.
    static std::unique_ptr<CdxFile> open(std::unique_ptr<File> file, const KeyMakerFactory& keys,
                                         IndexFileOptions options = {});
    // Writes an empty index (directory only) into `file`, which must be empty or is truncated.
    static std::unique_ptr<CdxFile> create(std::unique_ptr<File> file, const KeyMakerFactory& keys,
                                           IndexFileOptions options = {});
    // Flushes (see flush()); errors are swallowed, call flush() first to see them.
    ~CdxFile() override;
    CdxFile(const CdxFile&) = delete;
    CdxFile& operator=(const CdxFile&) = delete;

    const std::string& path() const { return file_->path(); }
    File& file() { return *file_; }

    // Tags in creation order (ascending header offsets).
    std::size_t tagCount() const { return tags_.size(); }
    CdxTag& tag(std::size_t index) { return *tags_.at(index); }
    // The tag named `name` (case-blind), or nullptr.
    CdxTag* findTag(std::string_view name);

    // Builds a tag over every record of `source` (deleted ones included), replacing a tag of the
    // same name. Throws xbase::Error for a bad name or an expression that does not compile or
    // gives no usable key. References to a replaced tag become invalid.
    CdxTag& createTag(const IndexTagSpec& spec, RecordSource& source,
                      const ProgressFn& progress = {});
    // Removes the tag and frees its pages. Throws xbase::Error when there is no such tag.
    void deleteTag(std::string_view name);
    // Rebuilds every tag from `source`.
    void rebuild(RecordSource& source, const ProgressFn& progress = {});

    // The records that tablePacked() rebuilds from; may be null (then tablePacked throws).
    void setRecordSource(RecordSource* source) { source_ = source; }
    void recordWritten(std::uint32_t recno, std::string_view before,
                       std::string_view after) override;
    void tablePacked() override;
    void prepareWrite(std::uint32_t recno, std::string_view before,
                      std::string_view after) override;
    void abandonWrite() override;

    // Checks every tree and that no page is used twice. Throws CorruptionError on damage.
    IndexVerifyReport verify();

    std::uint32_t changeCounter() const { return counter_; }

    // Writes pages and header fields held back in write-back mode. Nothing to do otherwise.
    void flush();
    // Write-back while a transaction keeps every lock (IndexFile::holdPages).
    void holdPages(bool on);
    // Forgets what is held in memory, changes not yet written included, and reads the tag
    // list and headers again (after a rollback put the file back). Tags whose header did not
    // change keep their objects; others become invalid.
    void reload();

    // For CdxTag: runs `fn` under the read (or write) lock with fresh caches.
    template <typename Fn>
    auto read(Fn&& fn) {
        Access access(*this, false);
        return fn();
    }
    template <typename Fn>
    auto write(Fn&& fn) {
        Access access(*this, true);
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            access.commit();
        } else {
            auto result = fn();
            access.commit();
            return result;
        }
    }

  private:
    friend class CdxTag;  // its tree allocates pages from this file

    // Holds the index lock (shared mode) for one access; the outermost write access increments
    // the change counter when it ends, also when it ends by an exception.
    class Access {
      public:
        Access(CdxFile& file, bool write);
        ~Access();
        void commit();

      private:
        CdxFile& file_;
        bool write_;
        bool committed_ = false;
    };

    CdxFile(std::unique_ptr<File> file, const KeyMakerFactory& keys, IndexFileOptions options);
    void load();
    void refresh();
    void finishWrite();
    void writeCounter();
    void dropCaches();
    std::unique_ptr<CdxTag> makeTag(const std::string& name, std::uint32_t offset,
                                    const CdxTagHeader& header);
    CdxTagHeader readHeader(std::uint32_t offset);
    void removeTag(std::size_t index);
    std::vector<PageId> freeListPages();
    // True when the free list from freeHead_ ends without a loop and names only zeroed pages
    // inside the file that are no header and no root.
    bool freeListSound();
    PageId allocate() override;
    void release(PageId page) override;

    std::unique_ptr<File> file_;
    const KeyMakerFactory& keys_;
    IndexFileOptions options_;
    PreparedWrite<Access> prepared_;  // a record write prepared but not yet applied
    std::unique_ptr<IndexLock> lock_;
    CdxTagHeader directoryHeader_;
    std::unique_ptr<CdxPageCodec> directoryCodec_;
    std::unique_ptr<BTree> directory_;
    std::vector<std::unique_ptr<CdxTag>> tags_;
    std::vector<std::unique_ptr<CdxTag>> retired_;  // replaced by a reload; kept until closing
    std::uint32_t freeHead_ = 0;
    std::uint32_t counter_ = 0;
    bool held_ = false;  // in a transaction: write-back although shared
    bool writeBack() const { return options_.writeBack || held_; }
    bool headerDirty_ = false;
    std::uint64_t fileEnd_ = 0;
    int writeDepth_ = 0;
    RecordSource* source_ = nullptr;
    // The free-list head (at that change count) whose whole list was found sound; pages are
    // reused only from a checked list.
    struct CheckedFree {
        std::uint32_t head = 0;
        std::uint32_t counter = 0;
    };
    CheckedFree checkedFree_;
};

}  // namespace xbase
