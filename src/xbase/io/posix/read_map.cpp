#include "xbase/io/posix/read_map.h"

#include <sys/mman.h>

#include <cstring>
#include <limits>

namespace xbase {

namespace {

constexpr std::uint64_t kStep = 4u << 20;  // the map grows in steps of at least this much

}  // namespace

ReadMap::~ReadMap() {
    release();
}

void ReadMap::release() {
    if (base_ != nullptr)
        ::munmap(base_, length_);
    base_ = nullptr;
    length_ = 0;
}

bool ReadMap::cover(int fd, std::uint64_t end, std::uint64_t fileSize) {
    // Room beyond the end of the file is only address space; it is never read before the file
    // has grown over it.
    const std::uint64_t wanted = (fileSize + fileSize / 4 + kStep - 1) / kStep * kStep;
    if (wanted > std::numeric_limits<std::size_t>::max() / 2 || wanted < end) {
        unusable_ = true;
        return false;
    }
    release();
    void* base = ::mmap(nullptr, static_cast<std::size_t>(wanted), PROT_READ, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        unusable_ = true;
        return false;
    }
    base_ = static_cast<char*>(base);
    length_ = static_cast<std::size_t>(wanted);
    return true;
}

bool ReadMap::copy(int fd, std::uint64_t offset, void* out, std::size_t n, std::uint64_t fileSize) {
    if (unusable_)
        return false;
    const std::uint64_t end = offset + n;
    if (end > length_ && !cover(fd, end, fileSize))
        return false;
    std::memcpy(out, base_ + offset, n);
    return true;
}

}  // namespace xbase
