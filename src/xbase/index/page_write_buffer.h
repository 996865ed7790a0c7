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
#include <functional>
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

    using Bytes = std::vector<std::uint8_t>;
    // Called with each image once it is in the file.
    using WrittenFn = std::function<void(PageId, Bytes&&)>;

    // Holds `image` as the content of `page`, replacing an image held before. `was`: what the
    // file holds at the page now, when the owner knows it (empty otherwise), passed on to the
    // write (File::writeAt); one given with an earlier image of the page stays.
    void put(PageId page, Bytes image, Bytes was = {});
    // The image held for `page`, or nullptr.
    const std::vector<std::uint8_t>* find(PageId page) const;
    // Forgets the image of `page` (freed: it must not be written any more).
    void drop(PageId page) { pages_.erase(page); }
    std::size_t size() const { return pages_.size(); }
    // Forgets every held image (the file went back to an older state).
    void clear() { pages_.clear(); }

    // Writes every held image, handing each to `written` (when given) once it is in the file.
    // An image leaves the buffer only once it is written, so after a failure the next flush
    // writes what is left.
    void flush(const WrittenFn& written = {});

  private:
    struct Held {
        Bytes image;
        Bytes was;
    };

    File& file_;
    std::map<PageId, Held> pages_;
};

}  // namespace xbase
