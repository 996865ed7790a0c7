#include "xbase/file.h"

#include "xbase/error.h"

namespace xbase {

void File::readExact(std::uint64_t offset, void* buffer, std::size_t n) {
    if (readAt(offset, buffer, n) != n) {
        throw CorruptionError(path(), offset, "unexpected end of file");
    }
}

}  // namespace xbase
