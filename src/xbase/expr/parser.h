#pragma once
// Recursive-descent parser from tokens to the node tree. Internal to the expr folder.

#include <string_view>

#include "xbase/expr/expression.h"
#include "xbase/expr/node.h"

namespace xbase::expr_detail {

// The tree of `text` over the fields of `layout`. Fails (ExpressionError through fail()) on a
// syntax error, an unknown field, alias or function, or a type error.
NodePtr parse(std::string_view text, const FieldLayout& layout, const FunctionRegistry& functions);

}  // namespace xbase::expr_detail
