/*
 * Turns tag key and FOR texts into KeyMakers using the expression engine. shapeOf compiles the key
 * text to decide its stored type and width. make compiles both texts once and wraps them in an
 * ExprKeyMaker, whose keyOf evaluates them for each record.
 */
#include "xbase/index/expr_key_maker.h"

#include <optional>

#include "xbase/error.h"
#include "xbase/index/key_encoding.h"

namespace xbase {

namespace {

class ExprKeyMaker : public KeyMaker {
  public:
    ExprKeyMaker(Expression key, std::optional<Expression> condition, KeyShape shape)
        : key_(std::move(key)), condition_(std::move(condition)), shape_(shape) {}

    std::optional<std::string> keyOf(const RecordView& record) const override {
        // A record that fails the FOR condition gets no key.
        if (condition_ && !condition_->test(record)) {
            return std::nullopt;
        }
        // The fast path needs both the tag's shape and the expression's result to be character.
        if (shape_.type == 'C' && key_.resultType() == 'C') {
            // Character keys skip the generic value: the text is fitted straight from the
            // evaluator's buffer or the record.
            return fitCharacterKey(key_.evaluateText(record, scratch_), shape_.length);
        }
        const Value value = key_.evaluate(record);
        // The shape comes from the caller rather than from this expression, so a mismatch is
        // rejected instead of being encoded under the wrong type.
        if (value.type() != shape_.type) {
            throw ExpressionError(key_.text(), std::string("gives a value of type ") +
                                                   value.type() + " for a key of type " +
                                                   shape_.type);
        }
        return encodeKeyValue(value, shape_.type, shape_.length);
    }

  private:
    Expression key_;
    std::optional<Expression> condition_;
    KeyShape shape_;
    // Mutable because keyOf is const; all calls on one maker share this buffer.
    mutable std::string scratch_;  // evaluateText's buffer, kept between keys
};

}  // namespace

KeyShape ExprKeyMakerFactory::shapeOf(std::string_view keyExpression) const {
    const Expression e = Expression::compile(keyExpression, layout_, functions_);
    switch (e.resultType()) {
        case 'C':
            return KeyShape{'C', e.resultLength()};
        case 'L':
            return KeyShape{'L', 1};
        // Any result type other than character or logical is stored in 8 bytes.
        default:
            return KeyShape{e.resultType(), 8};
    }
}

std::unique_ptr<KeyMaker> ExprKeyMakerFactory::make(std::string_view keyExpression,
                                                    std::string_view forExpression,
                                                    KeyShape shape) const {
    Expression key = Expression::compile(keyExpression, layout_, functions_);
    std::optional<Expression> condition;
    // An empty FOR text leaves condition_ unset, so every record gets a key.
    if (!forExpression.empty()) {
        condition = Expression::compile(forExpression, layout_, functions_);
        if (condition->resultType() != 'L') {
            throw ExpressionError(std::string(forExpression), "a FOR condition must be logical");
        }
    }
    return std::make_unique<ExprKeyMaker>(std::move(key), std::move(condition), shape);
}

}  // namespace xbase
