#include "xbase/index/indexed_table.h"

#include "xbase/error.h"
#include "xbase/io/case_blind.h"

namespace xbase {

namespace {

CdxOptions cdxOptions(const DbfOptions& options) {
    const bool exclusive = options.mode == OpenMode::Exclusive;
    return CdxOptions{!exclusive, options.lockPolicy, exclusive};
}

}  // namespace

IndexedTable::IndexedTable(std::unique_ptr<DbfTable> table, const DbfOptions& options)
    : options_(options),
      fs_(options.fileSystem != nullptr ? *options.fileSystem : FileSystem::native()),
      table_(std::move(table)),
      keys_(*table_) {}

IndexedTable::~IndexedTable() {
    try {
        closeIndexes();
    } catch (...) {
    }
}

std::unique_ptr<IndexedTable> IndexedTable::open(const std::filesystem::path& path,
                                                 const DbfOptions& options) {
    auto table = DbfTable::open(path, options);
    const bool structural =
        (table->header().flags() & 0x01) != 0 && options.family == LockFamily::Cdx;
    std::unique_ptr<IndexedTable> result(new IndexedTable(std::move(table), options));
    if (structural) {
        auto cdx = std::filesystem::path(result->table_->path()).replace_extension(".CDX");
        if (!result->fs_.find(cdx)) {
            throw Error(cdx.string(), "structural index of the table is missing");
        }
        result->openIndex(cdx);
    }
    return result;
}

std::filesystem::path IndexedTable::besideTable(const std::filesystem::path& path) const {
    std::filesystem::path full = path;
    if (full.is_relative()) {
        full = std::filesystem::path(table_->path()).parent_path() / full;
    }
    if (!full.has_extension()) {
        full += ".cdx";
    }
    return full;
}

std::optional<std::filesystem::path> IndexedTable::findIndexFile(
    const std::filesystem::path& path) const {
    return fs_.find(besideTable(path));
}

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

CdxFile* IndexedTable::findOpen(const std::filesystem::path& path) {
    const auto found = fs_.find(path);
    for (auto& f : files_) {
        if (found ? f->path() == found->string() : sameNameIgnoringCase(f->path(), path.string())) {
            return f.get();
        }
    }
    return nullptr;
}

CdxFile& IndexedTable::attach(std::unique_ptr<CdxFile> file) {
    file->setRecordSource(this);
    table_->addListener(file.get());
    files_.push_back(std::move(file));
    return *files_.back();
}

CdxFile& IndexedTable::openIndex(const std::filesystem::path& path) {
    const auto full = besideTable(path);
    if (CdxFile* open = findOpen(full)) {
        return *open;
    }
    return attach(CdxFile::open(openFile(full, false), keys_, cdxOptions(options_)));
}

void IndexedTable::closeIndexes() {
    table_->setOrder(nullptr);
    for (auto& f : files_) {
        table_->removeListener(f.get());
    }
    auto closing = std::move(files_);
    files_.clear();
    for (auto& f : closing) {
        f->flush();
    }
}

std::size_t IndexedTable::orderCount() const {
    std::size_t n = 0;
    for (const auto& f : files_) {
        n += f->tagCount();
    }
    return n;
}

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

std::size_t IndexedTable::currentOrder() const {
    const Order* current = table_->order();
    return current == nullptr ? 0 : orderPosition(current->tagName());
}

Order& IndexedTable::createTag(const std::filesystem::path& indexPath, std::string_view name,
                               std::string_view keyExpression, const ProgressFn& progress) {
    const auto full = besideTable(indexPath);
    CdxFile* file = findOpen(full);
    if (file == nullptr) {
        const bool exists = fs_.find(full).has_value();
        auto opened = exists ? CdxFile::open(openFile(full, false), keys_, cdxOptions(options_))
                             : CdxFile::create(openFile(full, true), keys_, cdxOptions(options_));
        file = &attach(std::move(opened));
    }
    // The current order may be the tag being replaced: leave it while building.
    const Order* current = table_->order();
    const std::string currentName = current != nullptr ? current->tagName() : std::string();
    const std::uint32_t recno = table_->recno();
    table_->setOrder(nullptr);
    CdxTag& tag =
        file->createTag(CdxTagSpec{std::string(name), std::string(keyExpression), "", false, false},
                        *this, progress);
    if (!currentName.empty() && orderPosition(currentName) != 0) {
        setOrder(currentName);
    }
    table_->go(recno);
    return tag;
}

void IndexedTable::pack(const ProgressFn& progress) {
    const std::string currentName = table_->order() ? table_->order()->tagName() : std::string();
    table_->setOrder(nullptr);
    table_->pack(progress);
    if (!currentName.empty()) {
        setOrder(currentName);
    }
    table_->goTop();
}

std::uint32_t IndexedTable::recordCount() {
    return table_->recordCount();
}

std::string_view IndexedTable::record(std::uint32_t recno) {
    table_->go(recno);
    return table_->recordBytes();
}

}  // namespace xbase
