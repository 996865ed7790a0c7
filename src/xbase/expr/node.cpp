/*
 * Gives the node tree its shared error helpers and the fallback behind each typed accessor. A node
 * subclass overrides only the accessor of its own type, and the base versions throw. value()
 * converts any node's result into a Value by calling the accessor that matches type().
 */
#include "xbase/expr/node.h"

#include <cmath>

#include "xbase/error.h"

namespace xbase {

namespace expr_detail {

void fail(const std::string& detail) {
    throw ExpressionError("", detail);
}

const char* typeName(char type) {
    switch (type) {
        case 'C':
            return "character";
        case 'N':
            return "numeric";
        case 'D':
            return "date";
        // Any letter other than C, N and D is named logical.
        default:
            return "logical";
    }
}

namespace {
[[noreturn]] void wrongAccessor(char asked, char actual) {
    fail(std::string("internal error: ") + typeName(asked) + " value asked of a " +
         typeName(actual) + " node");
}
}  // namespace

}  // namespace expr_detail

// Reached only when a parent asks a child for the wrong type, which the compile-time type checks
// of the builders are meant to exclude.
std::string_view Expression::Node::text(const Ctx&, std::string&) const {
    expr_detail::wrongAccessor('C', type_);
}
double Expression::Node::number(const Ctx&) const {
    expr_detail::wrongAccessor('N', type_);
}
Date Expression::Node::date(const Ctx&) const {
    expr_detail::wrongAccessor('D', type_);
}
bool Expression::Node::logical(const Ctx&) const {
    expr_detail::wrongAccessor('L', type_);
}

Value Expression::Node::value(const Ctx& ctx) const {
    switch (type_) {
        case 'C': {
            std::string scratch;
            const std::string_view v = text(ctx, scratch);
            // When the returned view is exactly `scratch`, the string is moved out instead of
            // copied. A view into the record or into the node is copied.
            if (v.data() == scratch.data() && v.size() == scratch.size())
                return Value::character(std::move(scratch));
            return Value::character(std::string(v));
        }
        case 'N': {
            const double v = number(ctx);
            if (const auto form = displayForm())
                return Value::number(v, form->width, form->decimals);
            // Fractions get the xBase default of two decimals (SET DECIMALS).
            const int decimals = v == std::trunc(v) ? 0 : 2;
            return Value::number(v, decimals ? 13 : 10, decimals);
        }
        case 'D':
            return Value::date(date(ctx));
        default:
            return Value::logical(logical(ctx));
    }
}

}  // namespace xbase
