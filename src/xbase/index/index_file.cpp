/*
 * Maps a lock family to its index kind and a kind to its file extension. It opens or creates an
 * index of a given kind by calling that format's own factory and wrapping the result in the
 * matching adapter.
 */
#include "xbase/index/index_file.h"

#include "xbase/index/index_adapters.h"

namespace xbase {

IndexKind indexKindOf(LockFamily family) {
    // Every family except Nsx maps to CDX.
    return family == LockFamily::Nsx ? IndexKind::Nsx : IndexKind::Cdx;
}

std::string_view indexExtension(IndexKind kind) {
    return kind == IndexKind::Nsx ? ".nsx" : ".cdx";
}

std::unique_ptr<IndexFile> openIndexFile(IndexKind kind, std::unique_ptr<File> file,
                                         const KeyMakerFactory& keys,
                                         const IndexFileOptions& options) {
    // Any kind other than Nsx is opened as CDX; createIndexFile chooses the same way.
    if (kind == IndexKind::Nsx) {
        return std::make_unique<NsxIndexFile>(nsx::NsxFile::open(std::move(file), keys, options));
    }
    return std::make_unique<CdxIndexFile>(CdxFile::open(std::move(file), keys, options));
}

std::unique_ptr<IndexFile> createIndexFile(IndexKind kind, std::unique_ptr<File> file,
                                           const KeyMakerFactory& keys,
                                           const IndexFileOptions& options) {
    if (kind == IndexKind::Nsx) {
        return std::make_unique<NsxIndexFile>(nsx::NsxFile::create(std::move(file), keys, options));
    }
    return std::make_unique<CdxIndexFile>(CdxFile::create(std::move(file), keys, options));
}

}  // namespace xbase
