#pragma once
// The compiled form of an expression: a tree of typed nodes. Internal to the expr folder.
// Every node's type is fixed at compile time, so evaluation needs no type checks: a parent
// calls only the accessor that matches its child's type().

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "xbase/expr/expression.h"

namespace xbase {

namespace expr_detail {

// What one evaluation reads.
struct EvalContext {
    std::string_view bytes;  // the whole record, at least as long as the layout's records
    const RecordView* record = nullptr;
    CodePage codePage = CodePage::Cp852;
};

// Throws the ExpressionError that compile() and evaluate() complete with the expression text.
[[noreturn]] void fail(const std::string& detail);

}  // namespace expr_detail

struct Expression::Node {
    using Ctx = expr_detail::EvalContext;

    explicit Node(char type) : type_(type) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // 'C', 'N', 'D' or 'L'.
    char type() const { return type_; }

    // Accessors; each REQUIRES type() to be its letter. text() returns a view into `scratch`,
    // into the record or into the node itself, valid until `scratch` or the record changes.
    virtual std::string_view text(const Ctx& ctx, std::string& scratch) const;
    virtual double number(const Ctx& ctx) const;
    virtual Date date(const Ctx& ctx) const;
    virtual bool logical(const Ctx& ctx) const;

    // For numbers whose display form STR() without a width may use (fields, integers).
    virtual std::optional<Number> displayForm() const { return std::nullopt; }

    // The value in the generic form, whatever the type.
    Value value(const Ctx& ctx) const;

  private:
    char type_;
};

namespace expr_detail {

using Node = Expression::Node;
using NodePtr = std::unique_ptr<Node>;

// One letter per type for messages: "character", "numeric", ...
const char* typeName(char type);

}  // namespace expr_detail

}  // namespace xbase
