/*
 * Implements the IndexFile calls for a CDX file by forwarding each one to the owned CdxFile
 * through cdx(), which throws once the file is closed. The path is copied at construction so that
 * errors raised after close still name the file. tagCount, abandonWrite and close accept a closed
 * file; the other calls throw.
 */
#include "xbase/error.h"
#include "xbase/index/index_adapters.h"

namespace xbase {

CdxIndexFile::CdxIndexFile(std::unique_ptr<CdxFile> file)
    : path_(file->path()), file_(std::move(file)) {}

CdxIndexFile::~CdxIndexFile() = default;

CdxFile& CdxIndexFile::cdx() {
    if (!file_) {
        throw Error(path_, "the index file is closed");
    }
    return *file_;
}

std::size_t CdxIndexFile::tagCount() const {
    return file_ ? file_->tagCount() : 0;
}

Order& CdxIndexFile::tag(std::size_t index) {
    // A closed file counts zero tags, so this throws then too; the message is one-based, so index
    // 0 reports "no tag number 1".
    if (index >= tagCount()) {
        throw Error(path_, "no tag number " + std::to_string(index + 1));
    }
    return cdx().tag(index);
}

Order* CdxIndexFile::findTag(std::string_view name) {
    return cdx().findTag(name);
}

Order& CdxIndexFile::createTag(const IndexTagSpec& spec, RecordSource& source,
                               const ProgressFn& progress) {
    return cdx().createTag(
        CdxTagSpec{spec.name, spec.keyExpression, spec.forExpression, spec.unique, spec.descending},
        source, progress);
}

void CdxIndexFile::deleteTag(std::string_view name) {
    cdx().deleteTag(name);
}

void CdxIndexFile::rebuild(RecordSource& source, const ProgressFn& progress) {
    cdx().rebuild(source, progress);
}

void CdxIndexFile::setRecordSource(RecordSource* source) {
    cdx().setRecordSource(source);
}

void CdxIndexFile::recordWritten(std::uint32_t recno, std::string_view before,
                                 std::string_view after) {
    cdx().recordWritten(recno, before, after);
}

void CdxIndexFile::prepareWrite(std::uint32_t recno, std::string_view before,
                                std::string_view after) {
    cdx().prepareWrite(recno, before, after);
}

void CdxIndexFile::abandonWrite() {
    if (isOpen())
        cdx().abandonWrite();
}

void CdxIndexFile::tablePacked() {
    cdx().tablePacked();
}

IndexVerifyReport CdxIndexFile::verify() {
    // Copies the CDX report field by field into the format-neutral report.
    const CdxVerifyReport r = cdx().verify();
    IndexVerifyReport out;
    for (const auto& t : r.tags) {
        out.tags.push_back({t.name, t.keys, t.depth, t.pages});
    }
    out.freePages = r.freePages;
    out.unusedPages = r.unusedPages;
    return out;
}

void CdxIndexFile::flush() {
    cdx().flush();
}

void CdxIndexFile::reload() {
    cdx().reload();
}

std::string CdxIndexFile::unmaintainableReason() {
    // Only the first tag that cannot be maintained is reported.
    for (std::size_t i = 0; i < cdx().tagCount(); ++i) {
        const auto& t = cdx().tag(i);
        if (!t.maintainable())
            return "tag " + t.tagName() + ": " + t.notMaintainableReason();
    }
    return "";
}

File& CdxIndexFile::file() {
    return cdx().file();
}

void CdxIndexFile::close() {
    if (file_) {
        // Flush first so that a failing write is seen; the destructor would swallow it.
        auto closing = std::move(file_);
        closing->flush();
    }
}

}  // namespace xbase
