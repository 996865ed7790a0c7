#pragma once
// Keys computed by the expression engine: the KeyMakerFactory that tables use for their index
// files. Key and FOR texts are compiled against the table's fields once per tag.

#include "xbase/expr/expression.h"
#include "xbase/index/key_maker.h"

namespace xbase {

class ExprKeyMakerFactory : public KeyMakerFactory {
  public:
    // `layout` and `functions` must outlive the factory and every maker it returns.
    explicit ExprKeyMakerFactory(const FieldLayout& layout,
                                 const FunctionRegistry& functions = FunctionRegistry::standard())
        : layout_(layout), functions_(functions) {}

    // Throws ExpressionError when the text does not compile or gives no key type.
    KeyShape shapeOf(std::string_view keyExpression) const override;
    // Throws ExpressionError when a text does not compile or the FOR text is not logical.
    std::unique_ptr<KeyMaker> make(std::string_view keyExpression, std::string_view forExpression,
                                   KeyShape shape) const override;

  private:
    const FieldLayout& layout_;
    const FunctionRegistry& functions_;
};

}  // namespace xbase
