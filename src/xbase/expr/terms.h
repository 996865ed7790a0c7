#pragma once
// Leaves of the expression tree: literals and field references. Internal to the expr folder.

#include <string>

#include "xbase/expr/node.h"
#include "xbase/field.h"

namespace xbase::expr_detail {

NodePtr makeTextLiteral(std::string bytes);
// `literal` as written (digits, optional point and digits): its decimals are the digits after
// the point; an integer literal displays in width 10 (20 above ten digits).
NodePtr makeNumberLiteral(std::string_view literal);
NodePtr makeLogicalLiteral(bool value);

// A reference to field `fieldIndex` of the layout, described by `field`. Fails for field types
// the language has no value for.
NodePtr makeFieldRef(const FieldInfo& field, int fieldIndex);

}  // namespace xbase::expr_detail
