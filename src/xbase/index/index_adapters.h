#pragma once
// The two IndexFile adapters: a CdxFile or an NsxFile seen through the common interface. Most
// callers get them from openIndexFile/createIndexFile (index_file.h) and need nothing here;
// code that needs a format's own calls reaches the wrapped file through cdx() / nsx().

#include <memory>
#include <string>

#include "xbase/index/cdx/cdx_file.h"
#include "xbase/index/index_file.h"
#include "xbase/index/nsx/nsx_file.h"

namespace xbase {

class CdxIndexFile final : public IndexFile {
  public:
    // REQUIRES: `file` is not null. Takes ownership.
    explicit CdxIndexFile(std::unique_ptr<CdxFile> file);
    ~CdxIndexFile() override;

    // The wrapped file; throws xbase::Error after close().
    CdxFile& cdx();

    IndexKind kind() const override { return IndexKind::Cdx; }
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
    void reload() override;
    File& file() override;
    std::string unmaintainableReason() override;
    void close() override;
    bool isOpen() const override { return file_ != nullptr; }

  private:
    std::string path_;
    std::unique_ptr<CdxFile> file_;
};

class NsxIndexFile final : public IndexFile {
  public:
    // REQUIRES: `file` is not null. Takes ownership.
    explicit NsxIndexFile(std::unique_ptr<nsx::NsxFile> file);
    ~NsxIndexFile() override;

    // The wrapped file; throws xbase::Error after close().
    nsx::NsxFile& nsx();

    IndexKind kind() const override { return IndexKind::Nsx; }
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
    void reload() override;
    File& file() override;
    std::string unmaintainableReason() override;
    void close() override;
    bool isOpen() const override { return file_ != nullptr; }

  private:
    std::string path_;
    std::unique_ptr<nsx::NsxFile> file_;
};

}  // namespace xbase
