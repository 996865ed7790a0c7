/*
 * Wraps another FileSystem so that chosen writes fail, come out half-written or are dropped. One
 * State is held through a shared_ptr by the wrapper and by every FaultFile it opens or creates, so
 * it counts writes across all of them: the n-th write means the n-th over every file and folder
 * change. Each writeAt, truncate, remove and rename calls State::next once and acts on its answer.
 * Reads, sizes, syncs, locks, finds and listings go straight to the wrapped objects. Arming
 * restarts the count from zero.
 */
#include "xbase/io/fault_file_system.h"

#include <mutex>

#include "xbase/error.h"

namespace xbase {

// The mutex guards every field; arm, next, writeCount and crashed each take it.
struct FaultFileSystem::State {
    enum class Mode { None, Fail, Short, Crash };
    std::mutex mutex;
    Mode mode = Mode::None;
    // The 1-based write number the armed mode acts on; 0 after reset.
    std::uint64_t target = 0;
    std::uint64_t count = 0;
    bool crashed = false;

    // Restarts counting and clears crashed, so each arming acts from the current write on.
    void arm(Mode m, std::uint64_t n) {
        std::lock_guard guard(mutex);
        mode = m;
        target = n;
        count = 0;
        crashed = false;
    }

    enum class Action { Pass, Fail, Short, Drop };
    // Counts one write and says what to do with it.
    Action next() {
        std::lock_guard guard(mutex);
        // Every write is counted in every mode, Mode::None included, so writeCount keeps growing
        // after reset.
        ++count;
        switch (mode) {
            case Mode::Fail:
                return count == target ? Action::Fail : Action::Pass;
            case Mode::Short:
                return count == target ? Action::Short : Action::Pass;
            case Mode::Crash:
                // crashAfter(2): writes 1 and 2 pass, write 3 sets crashed, and it and every later
                // write are dropped; crashed stays set until the next arm.
                if (count > target)
                    crashed = true;
                return crashed ? Action::Drop : Action::Pass;
            case Mode::None:
                break;
        }
        return Action::Pass;
    }
};

namespace {

using State = FaultFileSystem::State;

class FaultFile final : public File {
  public:
    // The File base is initialized before base_, so base->path() is read before the pointer is
    // moved from.
    FaultFile(std::unique_ptr<File> base, std::shared_ptr<State> state)
        : File(base->path()), base_(std::move(base)), state_(std::move(state)) {}

    std::size_t doReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
        return base_->readAt(offset, buffer, n);
    }

    void doWriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
        switch (state_->next()) {
            case State::Action::Pass:
                base_->writeAt(offset, data, n);
                return;
            case State::Action::Fail:
                throw Error(path(), "write failed: injected fault");
            case State::Action::Short:
                // Stores n / 2 bytes, rounded down: a 7-byte write keeps 3, a 1-byte write keeps
                // none.
                base_->writeAt(offset, data, n / 2);
                throw Error(path(), "write failed: injected short write");
            case State::Action::Drop:
                return;
        }
    }

    std::uint64_t doSize() override { return base_->size(); }

    void doTruncate(std::uint64_t size) override {
        switch (state_->next()) {
            case State::Action::Pass:
                base_->truncate(size);
                return;
            case State::Action::Fail:
            // A size change cannot be half done, so a short write here fails like failWrite.
            case State::Action::Short:
                throw Error(path(), "cannot set the file size: injected fault");
            // A dropped truncate leaves the file its old size, like a write that never reached the
            // disk.
            case State::Action::Drop:
                return;
        }
    }

    void doSync() override { base_->sync(); }
    bool doTryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
        return base_->tryLock(offset, length, exclusive);
    }
    void doUnlock(std::uint64_t offset, std::uint64_t length) override {
        base_->unlock(offset, length);
    }

  private:
    std::unique_ptr<File> base_;
    std::shared_ptr<State> state_;
};

}  // namespace

FaultFileSystem::FaultFileSystem(FileSystem& base)
    : base_(base), state_(std::make_shared<State>()) {}
FaultFileSystem::~FaultFileSystem() = default;

void FaultFileSystem::failWrite(std::uint64_t n) {
    state_->arm(State::Mode::Fail, n);
}
void FaultFileSystem::shortWrite(std::uint64_t n) {
    state_->arm(State::Mode::Short, n);
}
void FaultFileSystem::crashAfter(std::uint64_t n) {
    state_->arm(State::Mode::Crash, n);
}
void FaultFileSystem::reset() {
    state_->arm(State::Mode::None, 0);
}
std::uint64_t FaultFileSystem::writeCount() const {
    std::lock_guard guard(state_->mutex);
    return state_->count;
}
bool FaultFileSystem::crashed() const {
    std::lock_guard guard(state_->mutex);
    return state_->crashed;
}

std::unique_ptr<File> FaultFileSystem::open(const std::filesystem::path& path, OpenMode mode) {
    return std::make_unique<FaultFile>(base_.open(path, mode), state_);
}

std::unique_ptr<File> FaultFileSystem::create(const std::filesystem::path& path, OpenMode mode) {
    return std::make_unique<FaultFile>(base_.create(path, mode), state_);
}

std::optional<std::filesystem::path> FaultFileSystem::find(const std::filesystem::path& path) {
    return base_.find(path);
}

namespace {

// Removing and renaming change the folder: they count as writes.
template <typename Fn>
void folderChange(State& state, const std::filesystem::path& path, Fn&& fn) {
    // One write each: Fail and Short both throw before the folder is touched, Drop changes
    // nothing.
    switch (state.next()) {
        case State::Action::Pass:
            fn();
            return;
        case State::Action::Fail:
        case State::Action::Short:
            throw Error(path.string(), "folder change failed: injected fault");
        case State::Action::Drop:
            return;
    }
}

}  // namespace

void FaultFileSystem::remove(const std::filesystem::path& path) {
    folderChange(*state_, path, [&] { base_.remove(path); });
}

std::vector<std::string> FaultFileSystem::list(const std::filesystem::path& folder) {
    return base_.list(folder);
}

void FaultFileSystem::syncFolder(const std::filesystem::path& folder) {
    base_.syncFolder(folder);
}

void FaultFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Counted and reported under the source path.
    folderChange(*state_, from, [&] { base_.rename(from, to); });
}

}  // namespace xbase
