#include "xbase/journal/transaction.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <random>
#include <thread>

#include "xbase/error.h"
#include "xbase/io/utf8_path.h"
#include "xbase/journal/journal_records.h"
#include "xbase/journal/recovery.h"

namespace xbase {

namespace {

constexpr std::size_t kJournalChunk = 4u << 20;
constexpr std::size_t kKeptBuffer = 1u << 20;
// A journal file up to this size stays between transactions (see retireJournal).
constexpr std::uint64_t kKeptJournal = 8u << 20;

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string randomId() {
    std::random_device device;
    std::uint64_t value = (std::uint64_t{device()} << 32) ^ device();
    static const char digits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 16; ++i, value >>= 4)
        id.push_back(digits[value & 0xF]);
    return id;
}

std::filesystem::path withId(const std::filesystem::path& table, const std::string& id) {
    std::filesystem::path path = table;
    path += "-" + id + std::string(journal::kJournalExtension);
    return path;
}

// Creates `path` holding `bytes`, locked by its owner, in one step for anybody who lists the
// folder: written under a name recovery never looks at, then renamed into place.
std::unique_ptr<File> createOwned(FileSystem& fs, const std::filesystem::path& path,
                                  const std::string& bytes, bool durable) {
    std::filesystem::path temporary = path;
    temporary += ".new";
    // Another program's recovery removes a ".new" file that nobody holds, and may come upon ours
    // between its creation and our lock. It holds the lock while it removes the file, so once we
    // hold the lock the file is ours for good if it still has its name; else we start again.
    constexpr int kAttempts = 100;
    std::unique_ptr<File> file;
    for (int attempt = 1; !file; ++attempt) {
        try {
            auto candidate = fs.create(temporary, OpenMode::ReadWrite);
            if (candidate->tryLock(journal::kOwnerLockOffset, 1, true) && fs.find(temporary))
                file = std::move(candidate);
        } catch (const Error&) {
            if (attempt >= kAttempts)
                throw;
        }
        if (!file) {
            if (attempt >= kAttempts)
                throw Error(temporary.string(), "cannot lock the new journal file");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (!bytes.empty())
        file->writeAt(0, bytes.data(), bytes.size());
    if (durable)
        file->sync();
    fs.rename(temporary, path);
    if (durable)
        fs.syncFolder(path.parent_path().empty() ? "." : path.parent_path());
    return file;
}

}  // namespace

Transaction::Transaction(std::vector<Transactional*> members, TransactionOptions options)
    : members_(std::move(members)),
      options_(options),
      fs_(members_.empty() ? FileSystem::native() : members_.front()->transactionFileSystem()),
      id_(randomId()),
      saltSource_(std::random_device{}()) {
    if (members_.empty())
        throw Error("transaction", "a transaction needs at least one table");
    journalPath_ = withId(members_.front()->transactionPath(), id_);
}

Transaction::~Transaction() {
    try {
        rollback();
    } catch (...) {
    }
    closeJournal();
}

void Transaction::begin() {
    if (active_)
        throw Error(journalPath_.string(), "a transaction is already active");
    if (memberLost_)
        throw Error(journalPath_.string(),
                    "a table of the transaction was closed while the transaction was active");
    for (Transactional* m : members_)
        m->flushForTransaction();
    active_ = true;
    try {
        for (Transactional* m : members_) {
            const auto files = m->transactionFiles();
            for (File* f : files.tables)
                attach(*f, false, 0);
            for (File* f : files.memos)
                attach(*f, false, 1);
            for (File* f : files.indexes)
                attach(*f, false, 2);
            m->joinTransaction(this);
        }
        // One order for everybody, so two transactions never wait on each other in a circle.
        std::vector<Transactional*> ordered = members_;
        std::sort(ordered.begin(), ordered.end(), [](Transactional* a, Transactional* b) {
            return upper(a->transactionPath().generic_string()) <
                   upper(b->transactionPath().generic_string());
        });
        for (Transactional* m : ordered)
            m->lockForTransaction();
    } catch (...) {
        endTransaction();
        throw;
    }
}

void Transaction::attach(File& file, bool created, int order) {
    Enlisted e;
    e.overlay = std::make_unique<FileOverlay>(file, options_.spillBytes, [this] {
        if (!writingOut_)
            writeOut();
    });
    e.path = pathFromUtf8(file.path());
    e.created = created;
    e.order = order;
    files_.push_back(std::move(e));
}

void Transaction::enlist(File& file, bool created) {
    if (!active_)
        return;
    for (const auto& e : files_) {
        if (&e.overlay->file() == &file)
            return;
    }
    attach(file, created, 2);
}

void Transaction::memberGone(Transactional& member) noexcept {
    if (std::find(members_.begin(), members_.end(), &member) == members_.end())
        return;
    try {
        rollback();
    } catch (...) {
    }
    if (active_) {
        try {
            endTransaction();
        } catch (...) {
        }
    }
    members_.erase(std::find(members_.begin(), members_.end(), &member));
    memberLost_ = true;
}

void Transaction::openJournal() {
    if (journal_)
        return;
    const bool durable = options_.durability == Durability::Power;
    journal_ = createOwned(fs_, journalPath_, "", durable);
    for (std::size_t i = 1; i < members_.size(); ++i) {
        const auto link = withId(members_[i]->transactionPath(), id_);
        const auto folder = link.parent_path();
        linkFiles_.push_back(createOwned(
            fs_, link, journal::encodeLinkFile(journal::relativeName(folder, journalPath_)),
            durable));
        links_.push_back(link);
    }
}

void Transaction::writeJournal() {
    openJournal();
    const auto folder = journalPath_.parent_path();
    // Kept between calls: a commit then neither grows nor faults in a fresh buffer.
    std::string& buffer = journalBuffer_;
    buffer.clear();
    auto flush = [&] {
        journal_->writeAt(journalSize_, buffer.data(), buffer.size());
        journalSize_ += buffer.size();
        buffer.clear();
    };
    if (journalSize_ == 0) {
        // A new salt for every transaction: what an earlier one left past our records is not
        // read as ours.
        salt_ = static_cast<std::uint32_t>(saltSource_());
        buffer += journal::encodeHeader(salt_);
        for (const auto& link : links_)
            buffer += journal::encodeLink(journal::relativeName(folder, link), salt_);
        for (auto& e : files_)
            e.number = -1;
        described_ = 0;
    }
    // Only files the transaction changed: the original size of another is not known, and
    // other programs may change it meanwhile.
    for (auto& e : files_) {
        if (e.number < 0 && e.overlay->touched()) {
            buffer += journal::encodeFile(
                {journal::relativeName(folder, e.path), e.overlay->originalSize(), e.created},
                salt_);
            e.number = described_++;
        }
    }
    std::string& bytes = originalBuffer_;
    for (auto& e : files_) {
        FileOverlay& overlay = *e.overlay;
        const auto regions = overlay.unjournaledRegions();
        for (const auto& region : regions) {
            for (std::uint64_t at = region.offset; at < region.offset + region.length;) {
                const auto n = static_cast<std::size_t>(
                    std::min<std::uint64_t>(kJournalChunk, region.offset + region.length - at));
                bytes.resize(n);
                bytes.resize(overlay.readOriginal(at, bytes.data(), n));
                journal::appendImage(buffer, static_cast<std::uint32_t>(e.number), at, bytes,
                                     salt_);
                at += n;
                if (buffer.size() >= kJournalChunk)
                    flush();
            }
        }
        overlay.markJournaled(regions);
    }
    flush();
    // What a large write-out needed is not kept for the small commits that usually follow.
    for (std::string* kept : {&buffer, &bytes}) {
        if (kept->capacity() > kKeptBuffer)
            std::string().swap(*kept);
    }
    if (options_.durability == Durability::Power)
        journal_->sync();
}

void Transaction::writeOut() {
    writingOut_ = true;
    try {
        if (options_.beforeWriteOut)
            options_.beforeWriteOut();
        writeJournal();
        for (int order = 0; order < 3; ++order) {
            for (auto& e : files_) {
                if (e.order == order && e.overlay->dirty())
                    e.overlay->apply();
            }
        }
    } catch (...) {
        writingOut_ = false;
        throw;
    }
    writingOut_ = false;
}

void Transaction::syncWritten() {
    std::vector<FileOverlay*> written;
    for (int order = 0; order < 3; ++order) {
        for (auto& e : files_) {
            if (e.order == order && e.overlay->touched())
                written.push_back(e.overlay.get());
        }
    }
    if (written.size() < 2 || !fs_.syncsConcurrently()) {
        for (FileOverlay* overlay : written)
            overlay->syncStored();
        return;
    }
    // Each flush waits for the disk on its own: side by side they cost about the slowest one.
    std::vector<std::exception_ptr> failures(written.size());
    auto syncOne = [&](std::size_t i) {
        try {
            written[i]->syncStored();
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t i = 1; i < written.size(); ++i)
            helpers.emplace_back(syncOne, i);
    } catch (...) {
        // No thread to spare: the remaining files are flushed here.
        for (std::size_t i = helpers.size() + 1; i < written.size(); ++i)
            syncOne(i);
    }
    syncOne(0);
    for (std::thread& helper : helpers)
        helper.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

void Transaction::commit() {
    if (!active_)
        throw Error(journalPath_.string(), "no transaction is active");
    try {
        for (Transactional* m : members_)
            m->flushForTransaction();
        bool dirty = journalSize_ > 0;  // written out early
        for (const auto& e : files_)
            dirty = dirty || e.overlay->dirty();
        if (dirty) {
            writeOut();
            if (options_.durability == Durability::Power)
                syncWritten();
            retireJournal();
        }
    } catch (...) {
        try {
            rollback();
        } catch (...) {
        }
        throw;
    }
    endTransaction();
}

void Transaction::retireJournal() {
    // The transaction is over once the journal no longer starts with its magic. Wiping the
    // magic keeps the file's length, which is cheaper to make durable than a new one and
    // leaves the blocks for the next transaction; a journal that grew large is cut instead.
    if (journalSize_ > kKeptJournal) {
        journal_->truncate(0);
    } else {
        const std::string none(journal::kJournalMagic.size(), '\0');
        journal_->writeAt(0, none.data(), none.size());
    }
    journalSize_ = 0;
    if (options_.durability == Durability::Power)
        journal_->sync();
}

void Transaction::restoreFromJournal() {
    const auto parsed = journal::readJournal(*journal_);
    if (!parsed)
        return;
    // The journal numbers the files in the order it described them.
    std::vector<File*> byNumber(parsed->files.size(), nullptr);
    for (const auto& e : files_) {
        if (e.number >= 0 && static_cast<std::size_t>(e.number) < byNumber.size())
            byNumber[static_cast<std::size_t>(e.number)] = &e.overlay->file();
    }
    journal::putBack(*parsed, byNumber, options_.durability == Durability::Power);
}

void Transaction::rollback() {
    if (!active_)
        return;
    std::exception_ptr failure;
    for (auto& e : files_) {
        e.overlay->discard();
        e.overlay->detach();
    }
    try {
        if (journal_ && journalSize_ > 0) {
            restoreFromJournal();
            retireJournal();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    for (Transactional* m : members_) {
        try {
            m->reloadAfterRollback();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    for (const auto& e : files_) {
        try {
            if (e.created && fs_.find(e.path))
                fs_.remove(e.path);
        } catch (...) {
        }
    }
    endTransaction();
    if (failure)
        std::rethrow_exception(failure);
}

void Transaction::endTransaction() {
    std::exception_ptr failure;
    for (auto& e : files_) {
        try {
            e.overlay->detach();
            e.overlay->releaseLocks();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    files_.clear();
    for (Transactional* m : members_)
        m->joinTransaction(nullptr);
    active_ = false;
    if (failure)
        std::rethrow_exception(failure);
}

void Transaction::closeJournal() noexcept {
    try {
        if (journal_) {
            // A journal that still describes changes (a failed rollback) stays for recovery.
            const bool empty = journalSize_ == 0;
            journal_.reset();
            if (empty && fs_.find(journalPath_))
                fs_.remove(journalPath_);
        }
        linkFiles_.clear();
        for (const auto& link : links_) {
            if (fs_.find(link))
                fs_.remove(link);
        }
        links_.clear();
    } catch (...) {
    }
}

}  // namespace xbase
