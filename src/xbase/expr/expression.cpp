/*
 * Compiles expression text against a table's field layout into a tree of nodes. The tree is
 * evaluated once on a blank record, which fixes the result length and surfaces failing functions
 * at compile time. Each evaluation first checks that the record is long enough for the fields,
 * then calls the root node. Any ExpressionError raised inside is thrown again with the whole
 * expression's text.
 */
#include "xbase/expr/expression.h"

#include <algorithm>

#include "xbase/error.h"
#include "xbase/expr/node.h"
#include "xbase/expr/parser.h"

namespace xbase {

namespace {

std::size_t recordLengthOf(const FieldLayout& layout) {
    // Gives the shortest record that holds every field: 1 for the flag, raised to the highest
    // offset + length; for example fields at 1+10 and 11+8 give 19. A field with a zero offset or
    // length is skipped.
    std::size_t length = 1;  // the deletion flag
    for (const auto& f : layout.fields()) {
        if (f.offset > 0 && f.length > 0)
            length = std::max(length, static_cast<std::size_t>(f.offset + f.length));
    }
    return length;
}

// The phantom record keys get their length from: every field blank, no memo text.
class BlankRecord final : public RecordView {
  public:
    explicit BlankRecord(std::size_t length) : bytes_(length, ' ') {}
    std::string_view recordBytes() const override { return bytes_; }
    std::string memoText(int) const override { return {}; }
    // The phantom record reports record number 1 and has no memo text.
    std::uint32_t recordNumber() const override { return 1; }

  private:
    std::string bytes_;
};

// Runs `fn`, giving any ExpressionError from inside the text of the whole expression.
template <typename Fn>
auto withText(const std::string& text, Fn&& fn) {
    try {
        return fn();
    } catch (const ExpressionError& e) {
        throw ExpressionError(text, e.detail());
    }
}

}  // namespace

Expression::Expression(std::string text, std::unique_ptr<Node> root, std::size_t recordLength,
                       CodePage codePage)
    : text_(std::move(text)),
      root_(std::move(root)),
      recordLength_(recordLength),
      codePage_(codePage) {}

Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

Expression Expression::compile(std::string_view text, const FieldLayout& layout,
                               const FunctionRegistry& functions) {
    // A copy of the text is kept for the Expression and for the error messages; the lambda
    // captures it by reference.
    std::string source(text);
    return withText(source, [&] {
        Expression e(source, expr_detail::parse(text, layout, functions), recordLengthOf(layout),
                     layout.codePage());
        // Evaluating once on the blank record gives the key length and shows at compile time
        // a function that fails or returns the wrong type.
        const BlankRecord blank(e.recordLength_);
        const Value v = e.evaluate(blank);
        // A C result gives its text length on the blank record, L gives 1, and every other type
        // gives 8.
        e.resultLength_ =
            v.type() == 'C' ? static_cast<int>(v.asString().size()) : (v.type() == 'L' ? 1 : 8);
        return e;
    });
}

char Expression::resultType() const {
    return root_->type();
}

namespace {
expr_detail::EvalContext contextFor(const RecordView& record, std::size_t recordLength,
                                    CodePage codePage, const std::string& text) {
    const std::string_view bytes = record.recordBytes();
    // The length check comes before evaluation, so field reads within recordLength stay inside the
    // record's bytes; the error thrown here already carries the text.
    if (bytes.size() < recordLength) {
        throw ExpressionError(text, "record of " + std::to_string(bytes.size()) +
                                        " bytes is shorter than the " +
                                        std::to_string(recordLength) + " its fields need");
    }
    return expr_detail::EvalContext{bytes, &record, codePage};
}
}  // namespace

Value Expression::evaluate(const RecordView& record) const {
    const auto ctx = contextFor(record, recordLength_, codePage_, text_);
    return withText(text_, [&] { return root_->value(ctx); });
}

std::string_view Expression::evaluateText(const RecordView& record, std::string& buffer) const {
    const auto ctx = contextFor(record, recordLength_, codePage_, text_);
    // The returned view may point into buffer, so buffer must outlive any use of the result.
    return withText(text_, [&] { return root_->text(ctx, buffer); });
}

bool Expression::test(const RecordView& record) const {
    const auto ctx = contextFor(record, recordLength_, codePage_, text_);
    return withText(text_, [&] { return root_->logical(ctx); });
}

}  // namespace xbase
