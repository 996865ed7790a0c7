#pragma once
// Reads of a file in exclusive use through a read-only memory map of it, so that a read is a
// copy from the page cache instead of a system call. Only for files nobody else changes while
// the owner has them open: the owner tells each read how long the file is, and the map never
// touches bytes beyond that (a page beyond the end of a mapped file cannot be read).
//
// The map grows with the file in steps with room to spare, so that appending and reading back
// does not remap at every read. Not thread-safe; one owner, which keeps the descriptor open for
// the map's life.

#include <cstddef>
#include <cstdint>

namespace xbase {

class ReadMap {
  public:
    ReadMap() = default;
    ~ReadMap();
    ReadMap(const ReadMap&) = delete;
    ReadMap& operator=(const ReadMap&) = delete;

    // Copies the n bytes at `offset` of the file `fd` into `out`. REQUIRES: offset + n <=
    // fileSize, the file's current length. Returns false (and copies nothing) when the file
    // cannot be mapped; the caller then reads it the ordinary way, as every later call does.
    bool copy(int fd, std::uint64_t offset, void* out, std::size_t n, std::uint64_t fileSize);

  private:
    bool cover(int fd, std::uint64_t end, std::uint64_t fileSize);
    void release();

    char* base_ = nullptr;
    std::size_t length_ = 0;
    bool unusable_ = false;
};

}  // namespace xbase
