/*
 * Defines the FormatIndexFile template, which puts a CdxFile or NsxFile behind IndexFile. Each
 * call forwards to the owned file through format(), which throws once close() has released it;
 * tagCount, abandonWrite, holdPages and close accept a closed file instead. FormatTraits supplies
 * each format's IndexKind at compile time. The explicit instantiations at the end pair with the
 * header's extern template declarations, so all member bodies are compiled here for exactly these
 * two formats.
 */
#include "xbase/index/index_adapters.h"

#include "xbase/error.h"

namespace xbase {

namespace {

// Left undefined, so kind() fails to compile for any format without a specialization.
template <class Format>
struct FormatTraits;

template <>
struct FormatTraits<CdxFile> {
    static constexpr IndexKind kind = IndexKind::Cdx;
};

template <>
struct FormatTraits<nsx::NsxFile> {
    static constexpr IndexKind kind = IndexKind::Nsx;
};

}  // namespace

template <class Format>
FormatIndexFile<Format>::FormatIndexFile(std::unique_ptr<Format> file)
    : path_(file->path()), file_(std::move(file)) {}

template <class Format>
FormatIndexFile<Format>::~FormatIndexFile() = default;

template <class Format>
Format& FormatIndexFile<Format>::format() {
    if (!file_)
        throw Error(path_, "the index file is closed");
    return *file_;
}

template <class Format>
IndexKind FormatIndexFile<Format>::kind() const {
    return FormatTraits<Format>::kind;
}

template <class Format>
std::size_t FormatIndexFile<Format>::tagCount() const {
    return file_ ? file_->tagCount() : 0;
}

template <class Format>
Order& FormatIndexFile<Format>::tag(std::size_t index) {
    // A closed file counts zero tags, so this throws then too; tag numbers in the message start at
    // 1.
    if (index >= tagCount())
        throw Error(path_, "no tag number " + std::to_string(index + 1));
    return format().tag(index);
}

template <class Format>
Order* FormatIndexFile<Format>::findTag(std::string_view name) {
    return format().findTag(name);
}

template <class Format>
Order& FormatIndexFile<Format>::createTag(const IndexTagSpec& spec, RecordSource& source,
                                          const ProgressFn& progress) {
    return format().createTag(spec, source, progress);
}

template <class Format>
void FormatIndexFile<Format>::deleteTag(std::string_view name) {
    format().deleteTag(name);
}

template <class Format>
void FormatIndexFile<Format>::rebuild(RecordSource& source, const ProgressFn& progress) {
    format().rebuild(source, progress);
}

template <class Format>
void FormatIndexFile<Format>::setRecordSource(RecordSource* source) {
    format().setRecordSource(source);
}

template <class Format>
void FormatIndexFile<Format>::recordWritten(std::uint32_t recno, std::string_view before,
                                            std::string_view after) {
    format().recordWritten(recno, before, after);
}

template <class Format>
void FormatIndexFile<Format>::prepareWrite(std::uint32_t recno, std::string_view before,
                                           std::string_view after) {
    format().prepareWrite(recno, before, after);
}

template <class Format>
void FormatIndexFile<Format>::abandonWrite() {
    if (isOpen())
        format().abandonWrite();
}

template <class Format>
void FormatIndexFile<Format>::tablePacked() {
    format().tablePacked();
}

template <class Format>
IndexVerifyReport FormatIndexFile<Format>::verify() {
    return format().verify();
}

template <class Format>
void FormatIndexFile<Format>::flush() {
    format().flush();
}

template <class Format>
void FormatIndexFile<Format>::holdPages(bool on) {
    // Ignored when closed, as abandonWrite is, rather than throwing.
    if (isOpen())
        format().holdPages(on);
}

template <class Format>
void FormatIndexFile<Format>::reload() {
    format().reload();
}

template <class Format>
std::string FormatIndexFile<Format>::unmaintainableReason() {
    // Stops at the first tag that cannot be maintained.
    for (std::size_t i = 0; i < format().tagCount(); ++i) {
        const auto& t = format().tag(i);
        if (!t.maintainable())
            return "tag " + t.tagName() + ": " + t.notMaintainableReason();
    }
    return "";
}

template <class Format>
File& FormatIndexFile<Format>::file() {
    return format().file();
}

template <class Format>
void FormatIndexFile<Format>::close() {
    if (file_) {
        // Flush first so that a failing write is seen; the destructor would swallow it.
        auto closing = std::move(file_);
        closing->flush();
    }
}

// These back the header's extern declarations; a new format needs a line here as well as a
// FormatTraits specialization.
template class FormatIndexFile<CdxFile>;
template class FormatIndexFile<nsx::NsxFile>;

}  // namespace xbase
