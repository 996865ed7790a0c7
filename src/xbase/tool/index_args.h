#pragma once
// What the index verbs share: opening a table with its index files from the command line.

#include <memory>

#include "xbase/index/indexed_table.h"
#include "xbase/tool/json_values.h"
#include "xbase/tool/verbs.h"

namespace xbase::tool {

// Opens TABLE (positional 0) with its structural index and the file of --index, when given.
// With `indexMayBeMissing` a missing --index file is left closed (a create-tag makes it).
std::unique_ptr<IndexedTable> openIndexed(const Args& args, const DbfOptions& options,
                                          bool indexMayBeMissing = false);
std::unique_ptr<IndexedTable> openIndexed(const Args& args, OpenMode mode);
// The order named by --tag; throws xbase::Error when no open index has it.
Order& taggedOrder(IndexedTable& table, const Args& args);
// Runs {"op":"create-tag","index":FILE,"tag":NAME,"key":EXPR}.
void createTagOp(IndexedTable& table, const Json& op);
// Key bytes as upper-case hex.
std::string hexKey(std::string_view key);

}  // namespace xbase::tool
