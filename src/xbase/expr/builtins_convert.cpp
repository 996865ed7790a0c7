/*
 * Builds the nodes of STR, STRZERO, DTOS, DTOC, CTOD and VAL. Each builder checks its argument
 * types when the expression compiles and moves its argument nodes into the new node. The nodes
 * evaluate their arguments again on every call. Text results are written into the caller's scratch
 * string and returned as a view of it.
 */
#include <algorithm>
#include <string>

#include "xbase/expr/builtins.h"
#include "xbase/expr/text_ops.h"
#include "xbase/numfmt.h"

namespace xbase::expr_detail {

namespace {

// ---- STR, STRZERO ----

class StrNode final : public Node {
  public:
    StrNode(Args args, bool zero) : Node('C'), args_(std::move(args)), zero_(zero) {}

    std::string_view text(const Ctx& ctx, std::string& scratch) const override {
        const double v = args_[0]->number(ctx);
        int width = 0;
        int decimals = 0;
        // With one argument, width and decimals come from the argument's display form; buildStr
        // has already rejected an argument that has none.
        if (args_.size() == 1) {
            const Number form = *args_[0]->displayForm();
            width = form.width;
            decimals = form.decimals;
        } else {
            width = toCount(args_[1]->number(ctx));
            // A width below 1 falls back to 10.
            if (width <= 0)
                width = 10;
            // Decimals are read only when there are three arguments and the width is above 1, and
            // a negative count becomes 0; for example STR(x, 1, 2) formats with no decimals.
            if (args_.size() == 3 && width > 1)
                decimals = std::max(toCount(args_[2]->number(ctx)), 0);
        }
        // checkedLength fails, naming the function, when the width is not an acceptable result
        // length.
        scratch = formatNumber(v, checkedLength(zero_ ? "STRZERO" : "STR", width), decimals);
        // STRZERO then passes the formatted text through zeroFill.
        if (zero_)
            zeroFill(scratch);
        return scratch;
    }

  private:
    Args args_;
    bool zero_;
};

// ---- dates ----

class DtosNode final : public Node {
  public:
    DtosNode(NodePtr d, bool dtos) : Node('C'), arg_(std::move(d)), dtos_(dtos) {}
    std::string_view text(const Ctx& ctx, std::string& scratch) const override {
        const Date d = arg_->date(ctx);
        // DTOS writes through dtos into scratch; DTOC assigns the dtoc result to scratch, so both
        // return a view of caller-owned storage.
        if (dtos_)
            return dtos(d, scratch);
        scratch = dtoc(d);
        return scratch;
    }

  private:
    NodePtr arg_;
    bool dtos_;
};

class CtodNode final : public Node {
  public:
    explicit CtodNode(NodePtr s) : Node('D'), arg_(std::move(s)) {}
    Date date(const Ctx& ctx) const override {
        // The argument's text only needs to live until ctod returns, so a local scratch string is
        // enough.
        std::string scratch;
        return ctod(arg_->text(ctx, scratch));
    }

  private:
    NodePtr arg_;
};

class ValNode final : public Node {
  public:
    explicit ValNode(NodePtr s) : Node('N'), arg_(std::move(s)) {}
    double number(const Ctx& ctx) const override {
        std::string scratch;
        int decimals = 0;
        // VAL returns only the number; the decimal count that val reports is discarded.
        return val(arg_->text(ctx, scratch), decimals);
    }

  private:
    NodePtr arg_;
};

// PADL, PADR, PAD: numbers as STR() without width, left-trimmed; dates as DTOC().

}  // namespace

NodePtr buildStr(std::string_view fn, Args& args) {
    for (std::size_t i = 0; i < args.size(); ++i)
        requireType(fn, args, i, 'N');
    // STR with one argument needs a display form to take its width from.
    if (args.size() == 1 && !args[0]->displayForm())
        fail(std::string(fn) + "() without a width needs a numeric field or an integer");
    // Only the name "STRZERO" selects zero mode; any other name gives STR.
    return std::make_unique<StrNode>(std::move(args), fn == "STRZERO");
}

NodePtr buildDateText(std::string_view fn, Args& args) {
    requireType(fn, args, 0, 'D');
    return std::make_unique<DtosNode>(std::move(args[0]), fn == "DTOS");
}

NodePtr buildCtod(std::string_view fn, Args& args) {
    requireType(fn, args, 0, 'C');
    return std::make_unique<CtodNode>(std::move(args[0]));
}

NodePtr buildVal(std::string_view fn, Args& args) {
    requireType(fn, args, 0, 'C');
    return std::make_unique<ValNode>(std::move(args[0]));
}

}  // namespace xbase::expr_detail
