/*
 * IndexedTable keeps a DbfTable together with its open index files. The visible files sit in
 * files_, whose order sets the order numbering, and a put-aside structural file sits in hidden_;
 * both kinds are attached as table listeners, so record writes maintain them. Index paths are
 * resolved by besideTable and then found case-blind through fs_, and findOpen reuses a file that
 * is already open, making a hidden one visible again. createTag, deleteTag and pack run inside the
 * caller's transaction or one of their own, and their *Now variants hold the whole-table lock. The
 * transaction hooks list, flush and reload every file, hidden included, and the RecordSource
 * overrides feed tag builds from the table.
 */
#include "xbase/index/indexed_table.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "xbase/error.h"
#include "xbase/io/case_blind.h"
#include "xbase/io/utf8_path.h"
#include "xbase/journal/transaction.h"

namespace xbase {

namespace {

// Lower-cases ASCII so kindOf can compare extensions case-blind. The char goes through unsigned
// char first, because std::tolower with a negative char is undefined.
std::string lowerAscii(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Used by structuralPath to give the index extension the upper case of the table's extension.
std::string upperAscii(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Any upper-case letter counts, so a table named ".Dbf" gets an upper-case index extension such as
// ".CDX".
bool hasUpperLetter(std::string_view text) {
    for (const char c : text) {
        if (std::isupper(static_cast<unsigned char>(c))) {
            return true;
        }
    }
    return false;
}

}  // namespace

// fs_ is a reference, bound to the native file system when the options name none. keys_ is built
// from *table_, which works only because table_ is declared before keys_ and is therefore
// initialised first.
IndexedTable::IndexedTable(std::unique_ptr<DbfTable> table, const DbfOptions& options)
    : options_(options),
      kind_(indexKindOf(options.family)),
      fs_(options.fileSystem != nullptr ? *options.fileSystem : FileSystem::native()),
      table_(std::move(table)),
      keys_(*table_) {}

// Every failure is swallowed here, including the refusal while a transaction is joined, so
// destruction never throws.
IndexedTable::~IndexedTable() {
    try {
        closeAllIndexes();
    } catch (...) {
    }
}

std::unique_ptr<IndexedTable> IndexedTable::open(const std::filesystem::path& path,
                                                 const DbfOptions& options,
                                                 const IndexedTableOptions& indexOptions) {
    auto table = DbfTable::open(path, options);
    // Bit 0x01 of the header flags says the table has a structural index.
    const bool flagged = (table->header().flags() & 0x01) != 0;
    // Plain new is used because the constructor is private, which std::make_unique could not
    // reach.
    std::unique_ptr<IndexedTable> result(new IndexedTable(std::move(table), options));
    if (flagged) {
        const auto structural = result->structuralPath();
        if (result->fs_.find(structural)) {
            result->openIndex(structural.filename());
        } else if (!indexOptions.allowMissingStructural) {
            throw Error(structural.string(), "structural index of the table is missing");
        }
    }
    return result;
}

std::filesystem::path IndexedTable::structuralPath() const {
    std::filesystem::path path = pathFromUtf8(table_->path());
    const std::string tableExt = path.extension().string();
    const std::string ext(indexExtension(kind_));
    // The index takes the case of the table's extension: POPA.DBF -> POPA.CDX, popa.dbf ->
    // popa.cdx. The file system finds an existing one in any case.
    path.replace_extension(hasUpperLetter(tableExt) ? upperAscii(ext) : ext);
    return path;
}

// Turns a relative path into one in the table's directory and adds the kind's extension only when
// there is none. For example, "names" becomes <table dir>/names.cdx for a Cdx table, and an
// absolute path keeps its directory.
std::filesystem::path IndexedTable::besideTable(const std::filesystem::path& path) const {
    std::filesystem::path full = path;
    if (full.is_relative()) {
        full = pathFromUtf8(table_->path()).parent_path() / full;
    }
    if (!full.has_extension()) {
        full += std::string(indexExtension(kind_));
    }
    return full;
}

// Any other extension, such as ".idx", falls back to the family's kind_.
IndexKind IndexedTable::kindOf(const std::filesystem::path& path) const {
    const std::string ext = lowerAscii(path.extension().string());
    if (ext == indexExtension(IndexKind::Cdx)) {
        return IndexKind::Cdx;
    }
    if (ext == indexExtension(IndexKind::Nsx)) {
        return IndexKind::Nsx;
    }
    return kind_;
}

// Both the kind and the case-blind full path must match, so an .NSX file next to a Cdx-family
// table is never taken as structural.
bool IndexedTable::isStructural(const std::filesystem::path& full) const {
    return kindOf(full) == kind_ && sameNameIgnoringCase(full.string(), structuralPath().string());
}

std::optional<std::filesystem::path> IndexedTable::findIndexFile(
    const std::filesystem::path& path) const {
    return fs_.find(besideTable(path));
}

// An existing file opens in the table's mode. A new one is created Exclusive only for an exclusive
// table and ReadWrite otherwise, a read-only table included.
std::unique_ptr<File> IndexedTable::openFile(const std::filesystem::path& path, bool create) {
    if (const auto found = fs_.find(path)) {
        return fs_.open(*found, options_.mode);
    }
    if (!create) {
        throw Error(path.string(), "index file not found");
    }
    return fs_.create(
        path, options_.mode == OpenMode::Exclusive ? OpenMode::Exclusive : OpenMode::ReadWrite);
}

IndexFileOptions IndexedTable::fileOptions() const {
    const bool exclusive = options_.mode == OpenMode::Exclusive;
    // The positional fields follow IndexFileOptions' declaration order (shared, lockPolicy,
    // writeBack, cachedPages): shared use watches the counter, and only exclusive use writes back.
    return IndexFileOptions{!exclusive, options_.lockPolicy, exclusive, options_.indexCachePages};
}

// When the file exists, its found path is compared exactly; otherwise the requested name is
// compared case-blind. A hidden match is appended at the end, so its tags number after those of
// the files already visible.
IndexFile* IndexedTable::findOpen(const std::filesystem::path& path) {
    const auto found = fs_.find(path);
    const auto same = [&](const IndexFile& f) {
        return found ? f.path() == found->string() : sameNameIgnoringCase(f.path(), path.string());
    };
    for (auto& f : files_) {
        if (same(*f)) {
            return f.get();
        }
    }
    if (hidden_ && same(*hidden_)) {
        files_.push_back(std::move(hidden_));
        return files_.back().get();
    }
    return nullptr;
}

IndexFile& IndexedTable::attach(std::unique_ptr<IndexFile> file, bool structural) {
    // A write would leave such an index behind: refuse now rather than at the first write.
    if (options_.mode != OpenMode::ReadOnly) {
        // The check comes before any state changes, so a refused file is never registered or made
        // a listener.
        const std::string reason = file->unmaintainableReason();
        if (!reason.empty()) {
            throw Error(file->path(), "cannot be kept right by record writes (" + reason +
                                          "); open the table for reading only");
        }
    }
    if (structural) {
        structural_ = file.get();
    }
    file->setRecordSource(this);
    // Pages are held when the file joins while a transaction is active, matching joinTransaction.
    file->holdPages(transaction_ != nullptr);
    table_->addListener(file.get());
    files_.push_back(std::move(file));
    return *files_.back();
}

// This only unhooks the file. Callers remove it from files_ or hidden_ and close it themselves.
void IndexedTable::detach(IndexFile& file) {
    table_->removeListener(&file);
    if (structural_ == &file) {
        structural_ = nullptr;
    }
}

IndexFile& IndexedTable::openIndex(const std::filesystem::path& path) {
    const auto full = besideTable(path);
    if (IndexFile* open = findOpen(full)) {
        return *open;
    }
    auto file = openFile(full, false);
    if (transaction_ != nullptr) {
        // The file is enlisted as not created, so a rollback keeps the file and only reloads it.
        transaction_->enlist(*file, false);
    }
    return attach(openIndexFile(kindOf(full), std::move(file), keys_, fileOptions()),
                  isStructural(full));
}

void IndexedTable::closeIndexes() {
    refuseInTransaction("close its index files");
    // The natural order becomes current first, so the table never points at a tag of a closed
    // file.
    table_->setOrder(nullptr);
    // files_ is emptied up front, so it stays empty even when a close throws. Every file is tried,
    // and the first failure is rethrown after the loop.
    auto closing = std::move(files_);
    files_.clear();
    std::exception_ptr failure;
    for (auto& f : closing) {
        try {
            if (f.get() == structural_) {
                // Stays a listener, so the table's own index follows every write.
                hidden_ = std::move(f);
                hidden_->flush();
                continue;
            }
            detach(*f);
            f->close();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The hidden file is closed even when closeIndexes threw; its failure is rethrown last.
void IndexedTable::closeAllIndexes() {
    refuseInTransaction("close its index files");
    std::exception_ptr failure;
    try {
        closeIndexes();
    } catch (...) {
        failure = std::current_exception();
    }
    if (hidden_) {
        auto closing = std::move(hidden_);
        detach(*closing);
        closing->close();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::size_t IndexedTable::orderCount() const {
    std::size_t n = 0;
    for (const auto& f : files_) {
        n += f->tagCount();
    }
    return n;
}

// Example: with files of 2 and 3 tags, position 4 gives left = 3, skips the first file (left
// becomes 1) and returns tag 1 of the second file. Positions past orderCount() throw.
Order* IndexedTable::orderAt(std::size_t position) {
    if (position == 0) {
        return nullptr;
    }
    std::size_t left = position - 1;
    for (auto& f : files_) {
        if (left < f->tagCount()) {
            return &f->tag(left);
        }
        left -= f->tagCount();
    }
    throw Error(table_->path(), "no order number " + std::to_string(position));
}

// The first match in numbering order wins when two visible files have tags of the same name.
std::size_t IndexedTable::orderPosition(std::string_view name) const {
    std::size_t position = 0;
    for (const auto& f : files_) {
        for (std::size_t i = 0; i < f->tagCount(); ++i) {
            ++position;
            if (sameNameIgnoringCase(f->tag(i).tagName(), name)) {
                return position;
            }
        }
    }
    return 0;
}

void IndexedTable::setOrder(std::size_t position) {
    table_->setOrder(orderAt(position));
}

void IndexedTable::setOrder(std::string_view name) {
    const std::size_t position = orderPosition(name);
    if (position == 0) {
        throw Error(table_->path(), "no open index has a tag named " + std::string(name));
    }
    setOrder(position);
}

// Matched by pointer identity, so an Order outside every visible file also gives 0.
std::size_t IndexedTable::currentOrder() const {
    const Order* current = table_->order();
    if (current == nullptr) {
        return 0;
    }
    std::size_t position = 0;
    for (const auto& f : files_) {
        for (std::size_t i = 0; i < f->tagCount(); ++i) {
            ++position;
            if (&f->tag(i) == current) {
                return position;
            }
        }
    }
    return 0;
}

Order& IndexedTable::createTag(const std::filesystem::path& indexPath, std::string_view name,
                               std::string_view keyExpression, const ProgressFn& progress) {
    // The short form builds a spec with no FOR condition, not unique and ascending.
    return createTag(indexPath,
                     IndexTagSpec{std::string(name), std::string(keyExpression), "", false, false},
                     progress);
}

Order& IndexedTable::createTag(const std::filesystem::path& indexPath, const IndexTagSpec& spec,
                               const ProgressFn& progress) {
    if (transaction_ != nullptr) {
        return createTagNow(indexPath, spec, progress);
    }
    // The own transaction's commit is reached only when the build returns; a throw skips it.
    Transaction own({this});
    own.begin();
    Order& tag = createTagNow(indexPath, spec, progress);
    own.commit();
    return tag;
}

IndexedTable::WholeTableLock::~WholeTableLock() {
    try {
        table->unlockWhole();
    } catch (...) {
    }
}

// The guard is returned as a prvalue, so C++17 copy elision gives one object and the unlock runs
// once.
IndexedTable::WholeTableLock IndexedTable::lockWholeFor(const std::string& what) {
    if (!table_->tryLockWhole()) {
        throw LockError(table_->path(), "a tag can be " + what +
                                            " only while no other user is "
                                            "writing to the table (the table lock is taken)");
    }
    return WholeTableLock{table_.get()};
}

Order& IndexedTable::createTagNow(const std::filesystem::path& indexPath, const IndexTagSpec& spec,
                                  const ProgressFn& progress) {
    // In shared use nobody else may be writing while a tag is built from the records.
    const WholeTableLock whole = lockWholeFor("created");
    const auto full = besideTable(indexPath);
    IndexFile* file = findOpen(full);
    if (file == nullptr) {
        const IndexKind kind = kindOf(full);
        // Whether the file exists decides between opening and creating it. transaction_ is
        // non-null here because createTag always provides one.
        const bool exists = fs_.find(full).has_value();
        auto opened = openFile(full, !exists);
        transaction_->enlist(*opened, !exists);
        auto index = exists ? openIndexFile(kind, std::move(opened), keys_, fileOptions())
                            : createIndexFile(kind, std::move(opened), keys_, fileOptions());
        if (!exists) {
            // Files made here are recorded so that reloadAfterRollback closes them instead of
            // reloading them.
            createdInTransaction_.push_back(index.get());
        }
        file = &attach(std::move(index), isStructural(full));
    }
    // The current order may be the tag being replaced: leave it while building, then come back
    // to the tag of that name in the same file.
    const std::size_t currentPosition = currentOrder();
    IndexFile* currentFile = nullptr;
    std::string currentName;
    if (currentPosition != 0) {
        // The file and tag name are remembered rather than the Order pointer, because the build
        // may replace that tag. The loop locates the file the same way orderAt does.
        currentName = table_->order()->tagName();
        std::size_t left = currentPosition - 1;
        for (auto& f : files_) {
            if (left < f->tagCount()) {
                currentFile = f.get();
                break;
            }
            left -= f->tagCount();
        }
    }
    const std::uint32_t recno = table_->recno();
    // The table leaves any tag order while the build reads records through record()/records().
    table_->setOrder(nullptr);
    Order& tag = file->createTag(spec, *this, progress);
    if (file == structural_) {
        table_->markStructuralIndex();
    }
    if (currentFile != nullptr) {
        // findTag may give nullptr when the name is gone, which leaves the natural order.
        table_->setOrder(currentFile->findTag(currentName));
    }
    // The build moves the table's current record, so the saved record is restored last.
    table_->go(recno);
    return tag;
}

void IndexedTable::deleteTag(const std::filesystem::path& indexPath, std::string_view name) {
    if (transaction_ != nullptr) {
        deleteTagNow(indexPath, name);
        return;
    }
    Transaction own({this});
    own.begin();
    deleteTagNow(indexPath, name);
    own.commit();
}

void IndexedTable::deleteTagNow(const std::filesystem::path& indexPath, std::string_view name) {
    // Another user's write would look for the tag's keys while it goes.
    const WholeTableLock whole = lockWholeFor("deleted");
    // openIndex also opens the file or un-hides the structural one.
    IndexFile& file = openIndex(indexPath);
    const Order* victim = file.findTag(name);
    // The natural order is set before deleteTag, so the table never holds the removed tag.
    if (victim != nullptr && table_->order() == victim) {
        table_->setOrder(nullptr);
    }
    file.deleteTag(name);
}

void IndexedTable::pack(const ProgressFn& progress) {
    if (transaction_ != nullptr) {
        packNow(progress);
        return;
    }
    Transaction own({this});
    own.begin();
    packNow(progress);
    own.commit();
}

void IndexedTable::packNow(const ProgressFn& progress) {
    // A rebuild keeps every tag in its place, so the position still names the same tag.
    const std::size_t current = currentOrder();
    // The table packs without an order and then gets the same numbered position back; it ends on
    // the first record of that order.
    table_->setOrder(nullptr);
    table_->pack(progress);
    setOrder(current);
    table_->goTop();
}

void IndexedTable::refuseInTransaction(const std::string& what) const {
    if (transaction_ != nullptr) {
        throw Error(table_->path(), "cannot " + what + " while a transaction is active");
    }
}

IndexedTable::Files IndexedTable::transactionFiles() {
    // The hidden file is listed too, so the journal covers the table's own index while it is put
    // aside.
    Files files = table_->transactionFiles();
    for (auto& f : files_) {
        files.indexes.push_back(&f->file());
    }
    if (hidden_) {
        files.indexes.push_back(&hidden_->file());
    }
    return files;
}

void IndexedTable::flushForTransaction() {
    // The table is flushed first, then each visible and hidden index file.
    table_->flushForTransaction();
    for (auto& f : files_) {
        f->flush();
    }
    if (hidden_) {
        hidden_->flush();
    }
}

void IndexedTable::reloadAfterRollback() {
    const Order* current = table_->order();
    // The order is remembered by name, because a reload may replace the tag objects.
    std::string currentName = current != nullptr ? current->tagName() : std::string();
    table_->setOrder(nullptr);
    auto created = [&](const IndexFile* f) {
        return std::find(createdInTransaction_.begin(), createdInTransaction_.end(), f) !=
               createdInTransaction_.end();
    };
    std::exception_ptr failure;
    for (auto it = files_.begin(); it != files_.end();) {
        try {
            if (created(it->get())) {
                // Its file goes with the rollback; what it held was never there.
                detach(**it);
                (*it)->close();
                // erase returns the next element, so the shared ++it is skipped for erased
                // entries.
                it = files_.erase(it);
                continue;
            }
            (*it)->reload();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
        ++it;
    }
    if (hidden_) {
        hidden_->reload();
    }
    createdInTransaction_.clear();
    // Only visible files are searched, so a tag now missing leaves the natural order.
    if (!currentName.empty() && orderPosition(currentName) != 0) {
        table_->setOrder(orderAt(orderPosition(currentName)));
    }
    // The table reloads before any index failure is rethrown.
    table_->reloadAfterRollback();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void IndexedTable::joinTransaction(Transaction* transaction) {
    transaction_ = transaction;
    table_->joinTransaction(transaction);
    for (auto& f : files_) {
        // Pages are held while a transaction is joined and released when it leaves (nullptr).
        f->holdPages(transaction != nullptr);
    }
    if (hidden_) {
        hidden_->holdPages(transaction != nullptr);
    }
    if (transaction == nullptr) {
        // Once the transaction ends, the files it created stay, so the list no longer applies.
        createdInTransaction_.clear();
    }
}

std::uint32_t IndexedTable::recordCount() {
    return table_->recordCount();
}

// This moves the table's current record; createTagNow restores it after the build.
std::string_view IndexedTable::record(std::uint32_t recno) {
    table_->go(recno);
    return table_->recordBytes();
}

RecordRun IndexedTable::records(std::uint32_t first, std::uint32_t most) {
    // run_ is reused as the buffer for each call, so the returned view lasts only until the next
    // records() call.
    const std::uint32_t count = table_->readRecords(first, most, run_);
    if (count == 0)
        throw Error(table_->path(), "record " + std::to_string(first) + " does not exist");
    return RecordRun{run_, table_->header().recordLength(), count};
}

std::size_t IndexedTable::recordLength() {
    return table_->header().recordLength();
}

}  // namespace xbase
