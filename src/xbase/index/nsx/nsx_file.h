#pragma once
// An NSX compound index file (formats/nsx.md): page 0 holds the tag directory, each tag has a
// header page and an NTX-shaped tree (nsx_tree.h).
//
// One object per open file and one owner; not thread-safe. In shared mode every access takes
// the file's index lock (xbase/lock/index_lock.h, both NSX lock schemes): reads shared, writes
// exclusive. After taking it the file re-reads the header's change counter, free-page head and
// file size and drops its cached pages when another process changed them; every write access
// increments the counter before it unlocks. When another process changed the file, the tag list
// and tag headers are read again.
//
// As a RecordWriteListener the file keeps every tag right on record writes, as CdxFile does.
// Damaged files throw CorruptionError and are never written by reads. New files are written in
// the byte-offset ('i') variant; the page-number variant is read and updated in place.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "xbase/file.h"
#include "xbase/index/index_specs.h"
#include "xbase/index/key_maker.h"
#include "xbase/index/nsx/nsx_header.h"
#include "xbase/index/nsx/nsx_tag.h"
#include "xbase/index/page_codec.h"
#include "xbase/index/tag_changes.h"
#include "xbase/lock/index_lock.h"
#include "xbase/order.h"

namespace xbase::nsx {

class NsxFile : public RecordWriteListener, private PageAllocator {
  public:
    // Opens an existing file. `keys` must outlive the NsxFile. Throws CorruptionError for a
    // file that is not a readable NSX index.
    static std::unique_ptr<NsxFile> open(std::unique_ptr<File> file, const KeyMakerFactory& keys,
                                         IndexFileOptions options = {});
    // Writes an empty index (no tags) into `file`, which is truncated first.
    static std::unique_ptr<NsxFile> create(std::unique_ptr<File> file, const KeyMakerFactory& keys,
                                           IndexFileOptions options = {});
    // Flushes (see flush()); errors are swallowed, call flush() first to see them.
    ~NsxFile() override;
    NsxFile(const NsxFile&) = delete;
    NsxFile& operator=(const NsxFile&) = delete;

    const std::string& path() const { return file_->path(); }
    File& file() { return *file_; }
    PageAllocator& allocator() { return *this; }
    bool pageNumbers() const { return header_.pageNumbers; }
    std::uint16_t version() const { return header_.version; }

    // Tags in directory order.
    std::size_t tagCount() const { return tags_.size(); }
    NsxTag& tag(std::size_t index) { return *tags_.at(index); }
    // The tag named `name` (case-blind), or nullptr.
    NsxTag* findTag(std::string_view name);

    // Builds a tag over every record of `source` (deleted ones included). A tag of the same
    // name is replaced in its directory slot. Throws xbase::Error for a bad name, a full
    // directory, or an expression that does not compile or gives no usable key. References to
    // a replaced tag become invalid.
    NsxTag& createTag(const IndexTagSpec& spec, RecordSource& source,
                      const ProgressFn& progress = {});
    // Removes the tag and frees its pages. The file stays, possibly with no tag (removing the
    // file is the caller's choice). Throws xbase::Error when there is no such tag.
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

    // Checks every tree, the free chain and that no page is used twice.
    IndexVerifyReport verify();
    // Forgets what is held in memory and reads the header, the tag list and the tag headers
    // again (after a rollback put the file back). Tags whose header did not change keep their
    // objects; others become invalid.
    void reload();

    // Writes pages and header fields held back in write-back mode. Nothing to do otherwise.
    void flush();
    // Write-back while a transaction keeps every lock (IndexFile::holdPages).
    void holdPages(bool on);

    // For NsxTag: runs `fn` under the read (or write) lock with fresh caches.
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
    // Holds the index lock (shared mode) for one access; the outermost write access rewrites
    // the header's counters when it ends, also when it ends by an exception.
    class Access {
      public:
        Access(NsxFile& file, bool write);
        ~Access();
        void commit();

      private:
        NsxFile& file_;
        bool write_;
        bool committed_ = false;
    };

    NsxFile(std::unique_ptr<File> file, const KeyMakerFactory& keys, IndexFileOptions options);
    void load();
    void refresh();
    PageId checkedFileSize(PageId stored);
    void finishWrite();
    void writeHeader();
    std::unique_ptr<NsxTag> makeTag(const std::string& name, PageId page, const TagHeader& header);
    void removeTag(std::size_t index, bool keepSlot);
    std::vector<PageId> freeChain();
    PageId allocate() override;
    void release(PageId page) override;

    std::unique_ptr<File> file_;
    const KeyMakerFactory& keys_;
    IndexFileOptions options_;
    PreparedWrite<Access> prepared_;  // a record write prepared but not yet applied
    std::unique_ptr<IndexLock> lock_;
    FileHeader header_;
    std::array<std::uint8_t, kCountersSize> seen_{};  // page 0's counters as last read or written
    std::vector<std::unique_ptr<NsxTag>> tags_;
    std::vector<std::unique_ptr<NsxTag>> retired_;  // replaced by a reload; kept until closing
    int writeDepth_ = 0;
    bool directoryChanged_ = false;
    bool held_ = false;  // in a transaction: write-back although shared
    bool writeBack() const { return options_.writeBack || held_; }
    bool headerDirty_ = false;  // write-back: counters not yet written
    RecordSource* source_ = nullptr;
};

}  // namespace xbase::nsx
