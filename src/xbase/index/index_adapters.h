#pragma once
// The IndexFile adapter: a CdxFile or an NsxFile seen through the common interface. The two
// formats answer the same calls, so one template serves both. Most callers get adapters from
// openIndexFile/createIndexFile (index_file.h) and need nothing here; code that needs a
// format's own calls reaches the wrapped file through format().

#include <memory>
#include <string>

#include "xbase/index/cdx/cdx_file.h"
#include "xbase/index/index_file.h"
#include "xbase/index/nsx/nsx_file.h"

namespace xbase {

template <class Format>
class FormatIndexFile final : public IndexFile {
  public:
    // REQUIRES: `file` is not null. Takes ownership.
    explicit FormatIndexFile(std::unique_ptr<Format> file);
    ~FormatIndexFile() override;

    // The wrapped file; throws xbase::Error after close().
    Format& format();

    IndexKind kind() const override;
    const std::string& path() const override { return path_; }
    std::size_t tagCount() const override;
    Order& tag(std::size_t index) override;
    Order* findTag(std::string_view name) override;
    Order& createTag(const IndexTagSpec& spec, RecordSource& source,
                     const ProgressFn& progress = {}) override;
    void deleteTag(std::string_view name) override;
    void rebuild(RecordSource& source, const ProgressFn& progress = {}) override;
    void setRecordSource(RecordSource* source) override;
    void recordWritten(std::uint32_t recno, std::string_view before,
                       std::string_view after) override;
    void tablePacked() override;
    void prepareWrite(std::uint32_t recno, std::string_view before,
                      std::string_view after) override;
    void abandonWrite() override;
    IndexVerifyReport verify() override;
    void flush() override;
    void holdPages(bool on) override;
    void reload() override;
    File& file() override;
    std::string unmaintainableReason() override;
    void close() override;
    bool isOpen() const override { return file_ != nullptr; }

  private:
    std::string path_;
    std::unique_ptr<Format> file_;
};

using CdxIndexFile = FormatIndexFile<CdxFile>;
using NsxIndexFile = FormatIndexFile<nsx::NsxFile>;

extern template class FormatIndexFile<CdxFile>;
extern template class FormatIndexFile<nsx::NsxFile>;

}  // namespace xbase
