/*
 * POSIX: renames replace open files, and removed names vanish at once.
 */
#include "../native_rules.h"

namespace xbase::testing {

bool renameReplacesOpenFiles() {
    return true;
}

bool removedNameStaysWhileOpen() {
    return false;
}

}  // namespace xbase::testing
