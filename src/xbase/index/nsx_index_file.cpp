/*
 * Adapts an nsx::NsxFile to the format-independent index interface. Most calls forward through
 * nsx(), which throws once close() has released the file. tagCount() and abandonWrite() treat a
 * closed file as having no tags or nothing to abandon. verify() copies the NSX report into the
 * generic one field by field.
 */
#include "xbase/error.h"
#include "xbase/index/index_adapters.h"

namespace xbase {

NsxIndexFile::NsxIndexFile(std::unique_ptr<nsx::NsxFile> file)
    : path_(file->path()), file_(std::move(file)) {}

NsxIndexFile::~NsxIndexFile() = default;

// Every forwarding call goes through here, so after close() each one throws an Error naming the
// path kept at construction.
nsx::NsxFile& NsxIndexFile::nsx() {
    if (!file_) {
        throw Error(path_, "the index file is closed");
    }
    return *file_;
}

std::size_t NsxIndexFile::tagCount() const {
    return file_ ? file_->tagCount() : 0;
}

// Checks against tagCount() first, so an index of 2 reports "no tag number 3". On a closed file
// the count is 0, so every index fails here.
Order& NsxIndexFile::tag(std::size_t index) {
    if (index >= tagCount()) {
        throw Error(path_, "no tag number " + std::to_string(index + 1));
    }
    return nsx().tag(index);
}

Order* NsxIndexFile::findTag(std::string_view name) {
    return nsx().findTag(name);
}

Order& NsxIndexFile::createTag(const IndexTagSpec& spec, RecordSource& source,
                               const ProgressFn& progress) {
    return nsx().createTag(nsx::NsxTagSpec{spec.name, spec.keyExpression, spec.forExpression,
                                           spec.unique, spec.descending},
                           source, progress);
}

void NsxIndexFile::deleteTag(std::string_view name) {
    nsx().deleteTag(name);
}

void NsxIndexFile::rebuild(RecordSource& source, const ProgressFn& progress) {
    nsx().rebuild(source, progress);
}

void NsxIndexFile::setRecordSource(RecordSource* source) {
    nsx().setRecordSource(source);
}

void NsxIndexFile::recordWritten(std::uint32_t recno, std::string_view before,
                                 std::string_view after) {
    nsx().recordWritten(recno, before, after);
}

void NsxIndexFile::prepareWrite(std::uint32_t recno, std::string_view before,
                                std::string_view after) {
    nsx().prepareWrite(recno, before, after);
}

// Unlike the other forwarding calls, this does nothing instead of throwing when the file is not
// open.
void NsxIndexFile::abandonWrite() {
    if (isOpen())
        nsx().abandonWrite();
}

void NsxIndexFile::tablePacked() {
    nsx().tablePacked();
}

IndexVerifyReport NsxIndexFile::verify() {
    const nsx::NsxVerifyReport r = nsx().verify();
    IndexVerifyReport out;
    for (const auto& t : r.tags) {
        out.tags.push_back({t.name, t.keys, t.depth, t.pages});
    }
    out.freePages = r.freePages;
    out.unusedPages = r.unusedPages;
    return out;
}

void NsxIndexFile::flush() {
    nsx().flush();
}

void NsxIndexFile::reload() {
    nsx().reload();
}

// Reports the first tag in tag order that cannot be maintained; an empty string means every tag
// can be.
std::string NsxIndexFile::unmaintainableReason() {
    for (std::size_t i = 0; i < nsx().tagCount(); ++i) {
        const auto& t = nsx().tag(i);
        if (!t.maintainable())
            return "tag " + t.tagName() + ": " + t.notMaintainableReason();
    }
    return "";
}

File& NsxIndexFile::file() {
    return nsx().file();
}

// Moving file_ out first leaves the adapter closed even when flush() throws. A second close() does
// nothing.
void NsxIndexFile::close() {
    if (file_) {
        // Flush first so that a failing write is seen; the destructor would swallow it.
        auto closing = std::move(file_);
        closing->flush();
    }
}

}  // namespace xbase
