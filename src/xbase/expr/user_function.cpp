/*
 * Wraps a function from the registry as a tree node whose type is the function's declared result
 * letter. makeUserCall checks the argument count, the result letter and the presence of a body
 * when the tree is built. On each evaluation the node evaluates every argument in order, calls the
 * function with the record's code page, and checks the type of the returned Value before a typed
 * accessor unwraps it.
 */
#include "xbase/expr/user_function.h"

namespace xbase::expr_detail {

namespace {

class UserCallNode final : public Node {
  public:
    UserCallNode(std::string name, UserFunction fn, std::vector<NodePtr> args)
        : Node(fn.resultType), name_(std::move(name)), fn_(std::move(fn)), args_(std::move(args)) {}

    std::string_view text(const Ctx& ctx, std::string& scratch) const override {
        // Every accessor runs the whole call again, so a node evaluated twice calls the function
        // twice.
        scratch = call(ctx).asString();
        return scratch;
    }
    // Only the value is kept; the width and decimals the function returned are dropped here.
    double number(const Ctx& ctx) const override { return call(ctx).asNumber().value; }
    Date date(const Ctx& ctx) const override { return call(ctx).asDate(); }
    bool logical(const Ctx& ctx) const override { return call(ctx).asLogical(); }

  private:
    Value call(const Ctx& ctx) const {
        std::vector<Value> values;
        values.reserve(args_.size());
        for (const auto& a : args_)
            values.push_back(a->value(ctx));
        Value result = fn_.fn(values, CallContext{ctx.codePage});
        // This check makes the asString, asNumber, asDate or asLogical of the accessors match what
        // the returned variant holds.
        if (result.type() != type())
            fail(name_ + "() returned a " + typeName(result.type()) + " value instead of a " +
                 typeName(type()) + " one");
        return result;
    }

    std::string name_;
    UserFunction fn_;
    std::vector<NodePtr> args_;
};

}  // namespace

NodePtr makeUserCall(const std::string& name, const UserFunction& fn, std::vector<NodePtr> args) {
    if (static_cast<int>(args.size()) != fn.arity) {
        fail(name + "() takes " + std::to_string(fn.arity) + " argument(s), not " +
             std::to_string(args.size()));
    }
    const char t = fn.resultType;
    // An empty function body is rejected while the tree is built, not at the first evaluation.
    if ((t != 'C' && t != 'N' && t != 'D' && t != 'L') || !fn.fn)
        fail(name + "() is registered without a valid result type or body");
    return std::make_unique<UserCallNode>(name, fn, std::move(args));
}

}  // namespace xbase::expr_detail
