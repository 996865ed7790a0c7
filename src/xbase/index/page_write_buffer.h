#pragma once
// Index pages held back in exclusive use, for both index formats: the latest image of every
// changed page, written when the owner flushes, lowest page first, runs of adjacent pages in
// one write. Nobody else reads the file meanwhile, so a run of record writes touches each
// page on disk once instead of once per change.
//
// The owner (one tree) must drop() a page it frees before anything else is written there, so
// that a stale image never lands on a reused page, and must look here (find()) before it reads
// a page it may have held back. Not thread-safe; one owner. `file` must outlive the buffer.

#include <cstdint>
#include <map>
#include <vector>

#include "xbase/file.h"
#include "xbase/index/page_codec.h"

namespace xbase {

// How many held-back pages an index file lets pile up before it writes them (4 MiB of CDX
// pages, 8 MiB of NSX pages).
inline constexpr std::size_t kMaxHeldPages = 8192;

class PageWriteBuffer {
  public:
    explicit PageWriteBuffer(File& file) : file_(file) {}

    // Holds `image` as the content of `page`, replacing an image held before.
    void put(PageId page, std::vector<std::uint8_t> image) { pages_[page] = std::move(image); }
    // The image held for `page`, or nullptr.
    const std::vector<std::uint8_t>* find(PageId page) const;
    // Forgets the image of `page` (freed: it must not be written any more).
    void drop(PageId page) { pages_.erase(page); }
    std::size_t size() const { return pages_.size(); }
    // Forgets every held image (the file went back to an older state).
    void clear() { pages_.clear(); }

    // Writes every held image. An image leaves the buffer only once it is written, so after a
    // failure the next flush writes what is left.
    void flush();

  private:
    File& file_;
    std::map<PageId, std::vector<std::uint8_t>> pages_;
};

}  // namespace xbase
