/*
 * Builds the IIF, EMPTY, DELETED and RECNO nodes. IIF takes its type from its branches and hands
 * each typed call to the branch its condition picks. EMPTY decides emptiness by its argument's
 * type. DELETED and RECNO read the current record through the evaluation context.
 */
#include <string>

#include "xbase/expr/builtins.h"
#include "xbase/expr/text_ops.h"

namespace xbase::expr_detail {

namespace {

// ---- logic and record ----

class IifNode final : public Node {
  public:
    // The node takes the type of the true branch; buildIif has checked that both branches share
    // it, so any typed call is valid on either branch.
    explicit IifNode(Args args) : Node(args[1]->type()), args_(std::move(args)) {}
    std::string_view text(const Ctx& ctx, std::string& scratch) const override {
        return pick(ctx).text(ctx, scratch);
    }
    double number(const Ctx& ctx) const override { return pick(ctx).number(ctx); }
    Date date(const Ctx& ctx) const override { return pick(ctx).date(ctx); }
    bool logical(const Ctx& ctx) const override { return pick(ctx).logical(ctx); }

  private:
    const Node& pick(const Ctx& ctx) const {
        // The condition is evaluated on each call, and only the chosen branch is evaluated after
        // it.
        return args_[0]->logical(ctx) ? *args_[1] : *args_[2];
    }
    Args args_;
};

class EmptyNode final : public Node {
  public:
    explicit EmptyNode(NodePtr x) : Node('L'), arg_(std::move(x)) {}
    bool logical(const Ctx& ctx) const override {
        // C is empty when blank, N when zero, D when the date is empty; any other type is empty
        // when its logical value is false.
        switch (arg_->type()) {
            case 'C': {
                std::string scratch;
                return isBlank(arg_->text(ctx, scratch));
            }
            case 'N':
                return arg_->number(ctx) == 0;
            case 'D':
                return arg_->date(ctx).empty();
            default:
                return !arg_->logical(ctx);
        }
    }

  private:
    NodePtr arg_;
};

class DeletedNode final : public Node {
  public:
    DeletedNode() : Node('L') {}
    // Reads the deletion state from the record in the context, which the Expression sets from the
    // record being evaluated.
    bool logical(const Ctx& ctx) const override { return ctx.record->deleted(); }
};

class RecnoNode final : public Node {
  public:
    RecnoNode() : Node('N') {}
    double number(const Ctx& ctx) const override { return ctx.record->recordNumber(); }
    // Gives RECNO() a display form, so STR() and PADL()/PADR() accept it without a width.
    std::optional<Number> displayForm() const override { return Number{0, 10, 0}; }
};

}  // namespace

NodePtr buildIif(std::string_view, Args& args) {
    // The condition must be logical; the name "IIF" is given directly because fn is unnamed here.
    requireType("IIF", args, 0, 'L');
    if (args[1]->type() != args[2]->type()) {
        fail(std::string("IIF() branches must have one type, not ") + typeName(args[1]->type()) +
             " and " + typeName(args[2]->type()));
    }
    return std::make_unique<IifNode>(std::move(args));
}

// EMPTY takes an argument of any type, so no type check is made.
NodePtr buildEmpty(std::string_view, Args& args) {
    return std::make_unique<EmptyNode>(std::move(args[0]));
}

NodePtr buildDeleted(std::string_view, Args&) {
    return std::make_unique<DeletedNode>();
}

NodePtr buildRecno(std::string_view, Args&) {
    return std::make_unique<RecnoNode>();
}

}  // namespace xbase::expr_detail
