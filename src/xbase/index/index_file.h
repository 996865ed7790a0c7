#pragma once
// One open compound index file of either kind (CDX or NSX) behind one small interface, so that a
// table and its callers handle both the same way. The kind-specific files (cdx/cdx_file.h,
// nsx/nsx_file.h) do the work; the adapters here only forward.
//
// Tags are xbase::Order objects owned by the file: valid while the file is open and the tag is
// neither deleted nor re-created. As a RecordWriteListener the file keeps every tag right on
// record writes and rebuilds them all from its RecordSource after a pack.
//
// One object per open file and one owner; not thread-safe.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/file.h"
#include "xbase/index/index_specs.h"
#include "xbase/index/key_maker.h"
#include "xbase/lock/lock_policy.h"
#include "xbase/lock/table_locks.h"
#include "xbase/order.h"

namespace xbase {

enum class IndexKind { Cdx, Nsx };

// The index kind that goes with a table's lock family (Cdx -> CDX files, Nsx -> NSX files).
IndexKind indexKindOf(LockFamily family);
// ".cdx" or ".nsx" (lower case; callers adapt the case to the table's name).
std::string_view indexExtension(IndexKind kind);

class IndexFile : public RecordWriteListener {
  public:
    ~IndexFile() override = default;

    virtual IndexKind kind() const = 0;
    // The path the file was opened under (as the FileSystem found it).
    virtual const std::string& path() const = 0;

    // Tags in the file's own order (CDX: creation order; NSX: directory order).
    virtual std::size_t tagCount() const = 0;
    // REQUIRES: index < tagCount() (throws otherwise).
    virtual Order& tag(std::size_t index) = 0;
    // The tag named `name` (case-blind), or nullptr.
    virtual Order* findTag(std::string_view name) = 0;

    // Builds a tag over every record of `source` (deleted ones included), replacing a tag of
    // the same name. Throws xbase::Error for a bad name or an expression that does not compile
    // or gives no usable key. References to a replaced tag become invalid.
    virtual Order& createTag(const IndexTagSpec& spec, RecordSource& source,
                             const ProgressFn& progress = {}) = 0;
    // Removes the tag. Throws xbase::Error when there is no such tag.
    virtual void deleteTag(std::string_view name) = 0;
    // Rebuilds every tag from `source`.
    virtual void rebuild(RecordSource& source, const ProgressFn& progress = {}) = 0;
    // The records tablePacked() rebuilds from; may be null (then tablePacked throws). Must
    // outlive its use here.
    virtual void setRecordSource(RecordSource* source) = 0;

    // Checks every tree and that no page is used twice. Throws CorruptionError on damage.
    virtual IndexVerifyReport verify() = 0;
    // Writes whatever the file holds back in memory.
    virtual void flush() = 0;
    // On while the table is in a transaction: every lock then stays held until it ends, so
    // nobody reads the file in between, and changed pages may stay in memory (decoded) until
    // flush(), which the commit calls. Off when it ends; pages still held then (a rollback
    // whose reload failed) are dropped, never written outside the transaction.
    virtual void holdPages(bool on) = 0;
    // Forgets what the object holds of the file, unwritten changes included, and reads its tag
    // list and headers again (after a rollback). Tags whose header did not change keep their
    // objects; references to others become invalid.
    virtual void reload() = 0;
    // The open file the index is read and written through. REQUIRES: isOpen().
    virtual File& file() = 0;
    // Why record writes cannot keep this file right (a tag whose expression does not compile
    // or whose options this engine does not maintain), or "" when they can.
    virtual std::string unmaintainableReason() = 0;
    // Flushes and closes the file; every tag becomes invalid and further calls throw
    // xbase::Error. Closing twice does nothing.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

// Opens an existing index file of `kind` held in `file`. `keys` turns tag expressions into key
// makers and must outlive the result. Throws CorruptionError for a file that is not a readable
// index of that kind.
std::unique_ptr<IndexFile> openIndexFile(IndexKind kind, std::unique_ptr<File> file,
                                         const KeyMakerFactory& keys,
                                         const IndexFileOptions& options = {});
// Writes an empty index of `kind` (no tags) into `file`, which is truncated first.
std::unique_ptr<IndexFile> createIndexFile(IndexKind kind, std::unique_ptr<File> file,
                                           const KeyMakerFactory& keys,
                                           const IndexFileOptions& options = {});

}  // namespace xbase
