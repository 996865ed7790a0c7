#pragma once
// Builders for the operator nodes. Each checks its operand types and fails (ExpressionError
// through fail()) when the language does not define the operator for them. Internal.

#include "xbase/expr/lexer.h"
#include "xbase/expr/node.h"

namespace xbase::expr_detail {

// Unary Tok::Minus / Tok::Plus on a number.
NodePtr makeSign(Tok op, NodePtr operand);
// Tok::Plus, Minus, Star, Slash, Percent, Power.
NodePtr makeArithmetic(Tok op, NodePtr left, NodePtr right);
// Tok::Equal, Exact, NotEqual, Less, LessEqual, Greater, GreaterEqual, Contains.
NodePtr makeComparison(Tok op, NodePtr left, NodePtr right);
NodePtr makeNot(NodePtr operand);
// Tok::And or Tok::Or; the right side is evaluated only when it decides the result.
NodePtr makeLogical(Tok op, NodePtr left, NodePtr right);

}  // namespace xbase::expr_detail
