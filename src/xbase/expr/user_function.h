#pragma once
// Calls of registered (non built-in) functions. Internal to the expr folder.

#include <string>
#include <vector>

#include "xbase/expr/node.h"

namespace xbase::expr_detail {

// A call of `fn` (copied into the node) with `args`. Fails when the argument count differs
// from its arity or its result type is not one of C, N, D, L.
NodePtr makeUserCall(const std::string& name, const UserFunction& fn, std::vector<NodePtr> args);

}  // namespace xbase::expr_detail
