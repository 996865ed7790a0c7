/*
 * Keeps each file as a Node shared between the name map and every File opened on it, so a File
 * keeps working on its bytes after the name is removed or renamed. Names are stored exactly, as
 * normalized generic strings, while find resolves a given path case-blind against those keys.
 * openNode counts a Node's openers and refuses any open that conflicts with an exclusive one. Each
 * MemoryFile reads, writes and records byte-range locks in its Node, tagged with itself as owner.
 * The map's mutex guards the map and the mandatory wait; a Node's own mutex guards its data, locks
 * and opener counts, and the shown methods take the two one after the other, never nested.
 */
#include "xbase/io/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "xbase/error.h"
#include "xbase/io/case_blind.h"

namespace xbase {

// One file's state, shared by the map and by every MemoryFile open on it.
struct MemoryFileSystem::Node {
    struct Range {
        // The MemoryFile that took the range, compared by address only, so two Files of one file
        // are two owners and can conflict.
        const void* owner;
        std::uint64_t offset;
        std::uint64_t length;
        bool exclusive;
    };
    std::mutex mutex;
    std::string data;
    std::vector<Range> locks;
    // Counts every open that is not Exclusive; exclusiveOpener is set only while this count is 0,
    // and the other way round.
    int sharedOpeners = 0;
    bool exclusiveOpener = false;
};

namespace {

using Node = MemoryFileSystem::Node;

// Map key for a path: lexically_normal turns "a/./b" into "a/b", and generic_string uses '/'
// separators, which the prefix tests in find and namesIn rely on.
std::string key(const std::filesystem::path& path) {
    return path.lexically_normal().generic_string();
}

// Half-open ranges: [0,4) and [4,8) give 0 < 8 but 4 < 4 is false, so touching ranges do not
// overlap.
bool overlaps(std::uint64_t a, std::uint64_t alen, std::uint64_t b, std::uint64_t blen) {
    return a < b + blen && b < a + alen;
}

class MemoryFile final : public File {
  public:
    MemoryFile(std::string path, std::shared_ptr<Node> node, OpenMode mode,
               std::optional<BusyWait> mandatory)
        : File(std::move(path)), node_(std::move(node)), mode_(mode), mandatory_(mandatory) {}

    // Closing a File drops every lock it still holds and gives back the opener slot that openNode
    // took for it.
    ~MemoryFile() override {
        std::lock_guard guard(node_->mutex);
        auto& locks = node_->locks;
        locks.erase(std::remove_if(locks.begin(), locks.end(),
                                   [this](const Node::Range& r) { return r.owner == this; }),
                    locks.end());
        if (mode_ == OpenMode::Exclusive)
            node_->exclusiveOpener = false;
        else
            --node_->sharedOpeners;
    }

    // Reads stop at the end of the data: with 10 bytes, offset 8 and n 5 give 2 bytes; an offset
    // at or past the end gives 0.
    std::size_t doReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
        std::size_t count = 0;
        whenFree(offset, n, false, "read", [&] {
            const std::string& data = node_->data;
            if (offset >= data.size())
                return;
            count = std::min<std::uint64_t>(n, data.size() - offset);
            std::memcpy(buffer, data.data() + offset, count);
        });
        return count;
    }

    void doWriteAt(std::uint64_t offset, const void* bytes, std::size_t n) override {
        if (mode_ == OpenMode::ReadOnly)
            throw Error(path(), "write failed: the file is open for reading only");
        // Caps a memory file at 2^34 bytes, checked against the end of the write before any byte
        // is copied.
        if (offset + n > (std::uint64_t{1} << 34))
            throw Error(path(), "write failed: beyond the size a memory file may have");
        whenFree(offset, n, true, "write", [&] {
            std::string& data = node_->data;
            // A write past the end first fills the gap with zero bytes.
            if (data.size() < offset + n)
                data.resize(offset + n, '\0');
            std::memcpy(data.data() + offset, bytes, n);
        });
    }

    std::uint64_t doSize() override {
        std::lock_guard guard(node_->mutex);
        return node_->data.size();
    }

    void doTruncate(std::uint64_t size) override {
        if (mode_ == OpenMode::ReadOnly)
            throw Error(path(), "cannot set the file size: the file is open for reading only");
        if (size > (std::uint64_t{1} << 34))
            throw Error(path(), "cannot set the file size: too large for a memory file");
        std::lock_guard guard(node_->mutex);
        node_->data.resize(size, '\0');
    }

    // Nothing to flush: every write already lands in the Node's string.
    void doSync() override {}

    // A zero length, or a range whose end wraps past 2^64, is refused outright.
    bool doTryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
        if (length == 0 || offset + length < offset)
            throw Error(path(), "lock range out of range");
        std::lock_guard guard(node_->mutex);
        // Only another owner's lock conflicts, and only when one of the two is exclusive; this
        // File's own ranges may overlap and are kept as separate entries, each needing its own
        // unlock.
        for (const auto& r : node_->locks) {
            if (r.owner != this && (exclusive || r.exclusive) &&
                overlaps(r.offset, r.length, offset, length)) {
                return false;
            }
        }
        node_->locks.push_back({this, offset, length, exclusive});
        return true;
    }

    void doUnlock(std::uint64_t offset, std::uint64_t length) override {
        std::lock_guard guard(node_->mutex);
        auto& locks = node_->locks;
        // The offset and length must match one earlier tryLock exactly; with duplicates only the
        // first match is removed.
        const auto it = std::find_if(locks.begin(), locks.end(), [&](const Node::Range& r) {
            return r.owner == this && r.offset == offset && r.length == length;
        });
        if (it == locks.end())
            throw Error(path(), "unlock of a range that is not locked: " + std::to_string(offset));
        locks.erase(it);
    }

  private:
    // Runs `access` under the node's mutex once no other File's lock keeps it from
    // [offset, offset + n) (where locks are mandatory).
    void whenFree(std::uint64_t offset, std::size_t n, bool writing, const char* what,
                  const std::function<void()>& access) {
        // A write is kept out by any lock of another File; a read only by another File's exclusive
        // lock.
        auto blocked = [&] {
            return std::any_of(node_->locks.begin(), node_->locks.end(), [&](const Node::Range& r) {
                return r.owner != this && (writing || r.exclusive) &&
                       overlaps(r.offset, r.length, offset, n);
            });
        };
        // Without mandatory locks, or for zero bytes, the access runs at once with no lock check.
        if (!mandatory_ || n == 0) {
            std::lock_guard guard(node_->mutex);
            access();
            return;
        }
        // The Node's mutex is taken afresh for each attempt and dropped between them, so another
        // File can unlock while this one waits.
        const bool done = retryWhileBusy(*mandatory_, [&] {
            std::lock_guard guard(node_->mutex);
            if (blocked())
                return false;
            access();
            return true;
        });
        // The wait ran out with the bytes still locked by another File.
        if (!done) {
            throw LockError(path(), std::string(what) + " failed at " + std::to_string(offset) +
                                        ": the bytes are locked by another user");
        }
    }

    std::shared_ptr<Node> node_;
    OpenMode mode_;
    std::optional<BusyWait> mandatory_;
};

// Checks and counts the opener under the Node's mutex; the MemoryFile's destructor undoes the
// count.
std::unique_ptr<File> openNode(const std::string& name, const std::shared_ptr<Node>& node,
                               OpenMode mode, std::optional<BusyWait> mandatory) {
    std::lock_guard guard(node->mutex);
    if (mode == OpenMode::Exclusive) {
        if (node->exclusiveOpener || node->sharedOpeners > 0)
            throw Error(name, "cannot open exclusively: the file is in use by another user");
        node->exclusiveOpener = true;
    } else {
        if (node->exclusiveOpener)
            throw Error(name, "cannot open: the file is in exclusive use by another user");
        ++node->sharedOpeners;
    }
    // The mandatory wait is copied into the File now, so a later enforceLocksOnData leaves already
    // open Files as they were.
    return std::make_unique<MemoryFile>(name, node, mode, mandatory);
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() = default;
MemoryFileSystem::~MemoryFileSystem() = default;

// The File is named by the stored name that find resolved, not by the case given.
std::unique_ptr<File> MemoryFileSystem::open(const std::filesystem::path& path, OpenMode mode) {
    const auto found = find(path);
    if (!found)
        throw Error(path.string(), "file not found");
    std::shared_ptr<Node> node;
    {
        std::lock_guard guard(mutex_);
        node = files_.at(key(*found));
    }
    return openNode(found->string(), node, mode, mandatoryWait());
}

std::unique_ptr<File> MemoryFileSystem::create(const std::filesystem::path& given, OpenMode mode) {
    // As on the books' file system: a file whose name matches case-blind is overwritten.
    const std::filesystem::path path = find(given).value_or(given);
    std::shared_ptr<Node> node;
    {
        std::lock_guard guard(mutex_);
        auto& slot = files_[key(path)];
        if (!slot)
            slot = std::make_shared<Node>();
        node = slot;
    }
    {
        // Only a file nobody else has open may be emptied.
        std::lock_guard guard(node->mutex);
        // Emptying is refused while any File is open on the Node, even one of the same process.
        if (node->exclusiveOpener || node->sharedOpeners > 0)
            throw Error(path.string(), "cannot create: the file is in use by another user");
        node->data.clear();
    }
    // A ReadOnly request is opened ReadWrite.
    return openNode(path.string(), node, mode == OpenMode::ReadOnly ? OpenMode::ReadWrite : mode,
                    mandatoryWait());
}

std::optional<std::filesystem::path> MemoryFileSystem::find(const std::filesystem::path& path) {
    std::lock_guard guard(mutex_);
    NameLookup lookup;
    lookup.exists = [this](const std::filesystem::path& p) {
        const std::string k = key(p);
        if (files_.count(k))
            return true;
        // A folder exists when some file lies below it.
        const std::string prefix = k.ends_with('/') ? k : k + "/";
        const auto it = files_.lower_bound(prefix);
        return it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
    };
    lookup.list = [this](const std::filesystem::path& dir) { return namesIn(dir); };
    return resolveCaseBlind(path, lookup);
}

std::vector<std::string> MemoryFileSystem::namesIn(const std::filesystem::path& dir) const {
    std::vector<std::string> names;
    const std::string k = key(dir);
    // The root, "." or empty, has an empty prefix, so every key counts and the first path
    // component of each is listed.
    const std::string prefix = (k == "." || k.empty()) ? "" : k.ends_with('/') ? k : k + "/";
    for (const auto& [name, node] : files_) {
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = name.substr(prefix.size());
        const std::string first = rest.substr(0, rest.find('/'));
        // A name is dropped only when it repeats the one just added; keys under one folder prefix
        // sort next to each other in the map.
        if (names.empty() || names.back() != first)
            names.push_back(first);
    }
    return names;
}

std::vector<std::string> MemoryFileSystem::list(const std::filesystem::path& folder) {
    // find takes and releases mutex_ itself, so the lock here is taken only after it returns, as
    // namesIn requires.
    const auto found = find(folder);
    std::lock_guard guard(mutex_);
    return found ? namesIn(*found) : std::vector<std::string>{};
}

void MemoryFileSystem::syncFolder(const std::filesystem::path&) {}

// Applies only to Files opened after this call.
void MemoryFileSystem::enforceLocksOnData(BusyWait wait) {
    std::lock_guard guard(mutex_);
    mandatory_ = wait;
}

std::optional<BusyWait> MemoryFileSystem::mandatoryWait() const {
    std::lock_guard guard(mutex_);
    return mandatory_;
}

void MemoryFileSystem::remove(const std::filesystem::path& path) {
    std::lock_guard guard(mutex_);
    // Removes by exact key, not case-blind; Files still open on the Node keep its data.
    if (files_.erase(key(path)) == 0)
        throw Error(path.string(), "cannot remove: not found");
}

void MemoryFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::lock_guard guard(mutex_);
    const auto it = files_.find(key(from));
    if (it == files_.end())
        throw Error(from.string(), "cannot rename: not found");
    auto node = it->second;
    files_.erase(it);
    // Any Node already stored under `to` is replaced; the moved Node keeps its data, locks and
    // openers.
    files_[key(to)] = std::move(node);
}

// Creates the file when missing and replaces its bytes regardless of openers or locks.
void MemoryFileSystem::setContents(const std::filesystem::path& path, std::string bytes) {
    std::shared_ptr<Node> node;
    {
        std::lock_guard guard(mutex_);
        auto& slot = files_[key(path)];
        if (!slot)
            slot = std::make_shared<Node>();
        node = slot;
    }
    std::lock_guard guard(node->mutex);
    node->data = std::move(bytes);
}

std::string MemoryFileSystem::contents(const std::filesystem::path& path) const {
    std::shared_ptr<Node> node;
    {
        std::lock_guard guard(mutex_);
        const auto it = files_.find(key(path));
        if (it == files_.end())
            throw Error(path.string(), "file not found");
        node = it->second;
    }
    std::lock_guard guard(node->mutex);
    // Returns a copy taken under the Node's mutex.
    return node->data;
}

bool MemoryFileSystem::exists(const std::filesystem::path& path) const {
    std::lock_guard guard(mutex_);
    return files_.count(key(path)) > 0;
}

}  // namespace xbase
