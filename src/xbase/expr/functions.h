#pragma once
// The built-in functions of the expression language. Internal to the expr folder.

#include <string_view>
#include <vector>

#include "xbase/expr/node.h"

namespace xbase::expr_detail {

// The built-in called `name` (upper case) applied to `args`, or nullptr when no built-in has
// that name. A name of four letters or more may abbreviate one built-in (SUBS for SUBSTR);
// an exact name wins. Fails on an ambiguous abbreviation, a wrong argument count or types.
NodePtr makeBuiltin(std::string_view name, std::vector<NodePtr>& args);

}  // namespace xbase::expr_detail
