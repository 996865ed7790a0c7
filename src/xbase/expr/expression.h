#pragma once
// Compiled xBase expressions: filters, index keys and FOR conditions share one parser and one
// evaluator, so a key is computed the same way whoever asks for it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/expr/value.h"
#include "xbase/record_view.h"

namespace xbase {

// User-defined functions callable from expressions (e.g. SORTNAME). Names are case-blind.
// The standard registry holds the built-ins' companions that the books need (SORTNAME).
class FunctionRegistry {
  public:
    using Function = std::function<Value(const std::vector<Value>& args)>;

    // `arity` is the exact argument count; the result type letter lets keys get their type
    // and length at compile time.
    void add(std::string name, int arity, char resultType, Function fn);
    const struct UserFunction* find(std::string_view name) const;

    // Registry with SORTNAME(c) → c's collation key (same length).
    static const FunctionRegistry& standard();

  private:
    std::map<std::string, struct UserFunction, std::less<>> functions_;
};

struct UserFunction {
    int arity = 1;
    char resultType = 'C';
    FunctionRegistry::Function fn;
};

class Expression {
  public:
    // Compiles `text` against the fields of `layout`. Unknown fields or functions, wrong
    // argument counts and type errors that can be seen without data throw ExpressionError.
    // `layout` must outlive the expression.
    static Expression compile(std::string_view text, const FieldLayout& layout,
                              const FunctionRegistry& functions = FunctionRegistry::standard());

    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;
    ~Expression();

    const std::string& text() const;
    // Type of the result: 'C', 'N', 'D' or 'L'.
    char resultType() const;
    // For a character result: its length on the blank record (the key length rule).
    int resultLength() const;

    // Evaluates against one record. Throws ExpressionError on a run-time type error.
    Value evaluate(const RecordView& record) const;
    // REQUIRES: resultType() == 'L'.
    bool test(const RecordView& record) const;

    struct Node;

  private:
    explicit Expression(std::string text, std::unique_ptr<Node> root);
    std::string text_;
    std::unique_ptr<Node> root_;
    int resultLength_ = 0;
};

}  // namespace xbase
