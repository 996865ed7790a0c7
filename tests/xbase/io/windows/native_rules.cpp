/*
 * Windows refuses renames over open files; removed names stay until closed.
 */
#include "../native_rules.h"

namespace xbase::testing {

bool renameReplacesOpenFiles() {
    return false;
}

bool removedNameStaysWhileOpen() {
    return true;
}

}  // namespace xbase::testing
