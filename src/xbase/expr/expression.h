#pragma once
// Compiled xBase expressions: filters, index keys and FOR conditions share one parser and one
// evaluator, so a key is computed the same way whoever asks for it.
// The language (operators, functions, comparison rules) is described in formats/expressions.md.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/codepage/codepage.h"
#include "xbase/expr/value.h"
#include "xbase/record_view.h"

namespace xbase {

// What a registered function learns about the evaluation besides its arguments.
struct CallContext {
    // Code page of the character bytes in the arguments and in the result (the layout's).
    CodePage codePage = CodePage::Cp852;
};

// A function callable from expressions besides the built-ins (e.g. SORTNAME).
struct UserFunction {
    // Gets exactly `arity` arguments; returns a value of type `resultType`. Throws
    // ExpressionError for arguments it cannot take (e.g. a wrong type).
    using Function = std::function<Value(const std::vector<Value>& args, const CallContext&)>;

    int arity = 1;
    char resultType = 'C';  // known at compile time, so keys get their type and length
    Function fn;
};

// A set of user functions, looked up by name without regard to case. Built-in functions
// (STR, SUBSTR, ...) are not in it and win over a registered function of the same name.
class FunctionRegistry {
  public:
    using Function = UserFunction::Function;

    // Adds or replaces `name`. `arity` is the exact argument count.
    void add(std::string name, int arity, char resultType, Function fn);
    // The function called `name` (any case), or nullptr. The pointer stays valid until the
    // registry changes; compiled expressions keep their own copy.
    const UserFunction* find(std::string_view name) const;

    // Registry with SORTNAME(c): c's Slovenian collation key (sortnameKey), same length, worked
    // out in Windows-1250 and given back in the layout's code page.
    static const FunctionRegistry& standard();

  private:
    std::map<std::string, UserFunction, std::less<>> functions_;  // keys upper case
};

class Expression {
  public:
    // Compiles `text` against the fields of `layout`. Unknown fields, aliases or functions,
    // wrong argument counts and type errors (all types are known without data) throw
    // ExpressionError. The expression is evaluated once on the blank record (for the key
    // length), so a function that fails there fails compile() too. `layout` is read only
    // during the call; the expression keeps the field offsets, record length and code page.
    static Expression compile(std::string_view text, const FieldLayout& layout,
                              const FunctionRegistry& functions = FunctionRegistry::standard());

    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;
    ~Expression();

    const std::string& text() const { return text_; }
    // Type of the result: 'C', 'N', 'D' or 'L'.
    char resultType() const;
    // Length of the result on the blank record of the layout: for a character result the key
    // length rule (a field gives its width, TRIM() gives 0); 8 for numbers and dates, 1 for
    // logicals.
    int resultLength() const { return resultLength_; }

    // Evaluates against one record. Throws ExpressionError when a function refuses its
    // arguments, and xbase::Error when the record is shorter than the layout's records.
    Value evaluate(const RecordView& record) const;
    // REQUIRES: resultType() == 'C'. The character result without building a Value: the view
    // points into `buffer` or into the record's bytes and stays valid while both are unchanged.
    // Faster than evaluate() for index keys. Throws as evaluate() does.
    std::string_view evaluateText(const RecordView& record, std::string& buffer) const;
    // REQUIRES: resultType() == 'L'. Throws as evaluate() does.
    bool test(const RecordView& record) const;

    // The compiled tree; defined inside the expr folder.
    struct Node;

  private:
    Expression(std::string text, std::unique_ptr<Node> root, std::size_t recordLength,
               CodePage codePage);

    std::string text_;
    std::unique_ptr<Node> root_;
    std::size_t recordLength_ = 0;
    CodePage codePage_ = CodePage::Cp852;
    int resultLength_ = 0;
};

}  // namespace xbase
