#pragma once
// Builders of the built-in function nodes, one per family; functions.cpp maps names to them.
// Each gets the function's full upper-case name and its arguments (count already checked),
// checks the argument types and fails (ExpressionError through fail()) when they do not fit.
// Internal to the expr folder.

#include <string_view>
#include <vector>

#include "xbase/expr/node.h"

namespace xbase::expr_detail {

using Args = std::vector<NodePtr>;

// Fails unless argument `i` of `fn` has `type`.
void requireType(std::string_view fn, const Args& args, std::size_t i, char type);
// `n` if it is an acceptable result length, else fails naming `fn`.
int checkedLength(std::string_view fn, int n);

NodePtr buildStr(std::string_view fn, Args& args);       // STR, STRZERO
NodePtr buildDateText(std::string_view fn, Args& args);  // DTOS, DTOC
NodePtr buildCtod(std::string_view fn, Args& args);
NodePtr buildVal(std::string_view fn, Args& args);
NodePtr buildCaseMap(std::string_view fn, Args& args);  // UPPER, LOWER
NodePtr buildTrim(std::string_view fn, Args& args);     // TRIM, RTRIM, LTRIM, ALLTRIM
NodePtr buildSlice(std::string_view fn, Args& args);    // SUBSTR, LEFT, RIGHT
NodePtr buildPad(std::string_view fn, Args& args);      // PADL, PADR
NodePtr buildIif(std::string_view fn, Args& args);
NodePtr buildEmpty(std::string_view fn, Args& args);
NodePtr buildDeleted(std::string_view fn, Args& args);
NodePtr buildRecno(std::string_view fn, Args& args);

}  // namespace xbase::expr_detail
