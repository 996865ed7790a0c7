#pragma once
// What the index verbs share: opening a table with its index files from the command line.

#include <filesystem>
#include <memory>

#include "xbase/index/indexed_table.h"
#include "xbase/tool/json_values.h"
#include "xbase/tool/verbs.h"

namespace xbase::tool {

// The file of --index as the command line names it: relative to the current folder.
std::filesystem::path indexOption(const Args& args);
// Opens TABLE (positional 0) with its structural index and the file of --index, when given.
// A missing --index file is an error (xbase::Error naming it), unless `indexMayBeMissing`
// (an operation will create it): then it is left closed.
std::unique_ptr<IndexedTable> openIndexed(const Args& args, const DbfOptions& options,
                                          bool indexMayBeMissing = false);
std::unique_ptr<IndexedTable> openIndexed(const Args& args, OpenMode mode);
// The order named by --tag; throws xbase::Error when no open index has it.
Order& taggedOrder(IndexedTable& table, const Args& args);
// Runs {"op":"create-tag","index":FILE,"tag":NAME,"key":EXPR}.
void createTagOp(IndexedTable& table, const Json& op);

}  // namespace xbase::tool
