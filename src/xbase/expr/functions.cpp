#include "xbase/expr/functions.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "xbase/expr/text_ops.h"
#include "xbase/numfmt.h"

namespace xbase::expr_detail {

namespace {

using Args = std::vector<NodePtr>;

void requireType(std::string_view fn, const Args& args, std::size_t i, char type) {
    if (args[i]->type() != type) {
        fail(std::string(fn) + "() argument " + std::to_string(i + 1) + " must be " +
             typeName(type) + ", not " + typeName(args[i]->type()));
    }
}

int checkedLength(std::string_view fn, int n) {
    if (n > kMaxResultLength)
        fail(std::string(fn) + "() length " + std::to_string(n) + " is too large");
    return n;
}

// ---- STR, STRZERO ----

class StrNode final : public Node {
  public:
    StrNode(Args args, bool zero) : Node('C'), args_(std::move(args)), zero_(zero) {}

    std::string_view text(const Ctx& ctx, std::string& scratch) const override {
        const double v = args_[0]->number(ctx);
        int width = 0;
        int decimals = 0;
        if (args_.size() == 1) {
            const Number form = *args_[0]->displayForm();
            width = form.width;
            decimals = form.decimals;
        } else {
            width = toCount(args_[1]->number(ctx));
            if (width <= 0)
                width = 10;
            if (args_.size() == 3 && width > 1)
                decimals = std::max(toCount(args_[2]->number(ctx)), 0);
        }
        scratch = formatNumber(v, checkedLength(zero_ ? "STRZERO" : "STR", width), decimals);
        if (zero_)
            zeroFill(scratch);
        return scratch;
    }

  private:
    Args args_;
    bool zero_;
};

NodePtr makeStr(std::string_view fn, Args& args) {
    for (std::size_t i = 0; i < args.size(); ++i)
        requireType(fn, args, i, 'N');
    if (args.size() == 1 && !args[0]->displayForm())
        fail(std::string(fn) + "() without a width needs a numeric field or an integer");
    return std::make_unique<StrNode>(std::move(args), fn == "STRZERO");
}

// ---- dates ----

class DtosNode final : public Node {
  public:
    DtosNode(NodePtr d, bool dtos) : Node('C'), arg_(std::move(d)), dtos_(dtos) {}
    std::string_view text(const Ctx& ctx, std::string& scratch) const override {
        const Date d = arg_->date(ctx);
        scratch = dtos_ ? d.dtos() : dtoc(d);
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
        std::string scratch;
        return ctod(arg_->text(ctx, scratch));
    }

  private:
    NodePtr arg_;
};

// ---- strings ----

// A function from one string to a part of it or to a same-length transform.
class TextMapNode final : public Node {
  public:
    using Map = std::string_view (*)(std::string_view in, std::string& scratch);
    TextMapNode(NodePtr s, Map map) : Node('C'), arg_(std::move(s)), map_(map) {}
    std::string_view text(const Ctx& ctx, std::string& scratch) const override {
        // The input lives in `scratch` or in storage that outlives the call, so a map that
        // returns a part of its input returns a valid view.
        return map_(arg_->text(ctx, scratch), scratch);
    }

  private:
    NodePtr arg_;
    Map map_;
};

// UPPER()/LOWER() change only the ASCII letters: that is what the reference index files hold
// for accented letters of code page 852.
template <char From, char To>
std::string_view mapAscii(std::string_view in, std::string& scratch) {
    const char* base = scratch.data();
    const std::less_equal<const char*> le;  // a total order even for unrelated pointers
    if (le(base, in.data()) && le(in.data(), base + scratch.size())) {
        // Already in the buffer (a child wrote it there): cut it out in place.
        const auto offset = static_cast<std::size_t>(in.data() - base);
        scratch.resize(offset + in.size());
        scratch.erase(0, offset);
    } else {
        scratch.assign(in);
    }
    for (char& c : scratch) {
        if (c >= From && c <= From + 25)
            c = static_cast<char>(c - From + To);
    }
    return scratch;
}

std::string_view trimRight(std::string_view in, std::string&) {
    return rtrim(in);
}
std::string_view trimLeft(std::string_view in, std::string&) {
    return ltrim(in);
}
std::string_view trimBoth(std::string_view in, std::string&) {
    return ltrim(rtrim(in));
}

// SUBSTR, LEFT, RIGHT: a slice of the first argument.
class SliceNode final : public Node {
  public:
    enum Kind { Substr, Left, Right };
    SliceNode(Kind kind, Args args) : Node('C'), kind_(kind), args_(std::move(args)) {}
    std::string_view text(const Ctx& ctx, std::string& scratch) const override {
        const std::string_view s = args_[0]->text(ctx, scratch);
        const double a = args_[1]->number(ctx);
        switch (kind_) {
            case Left:
                return left(s, a);
            case Right:
                return right(s, a);
            default: {
                const bool hasCount = args_.size() == 3;
                return substr(s, a, hasCount, hasCount ? args_[2]->number(ctx) : 0);
            }
        }
    }

  private:
    Kind kind_;
    Args args_;
};

class ValNode final : public Node {
  public:
    explicit ValNode(NodePtr s) : Node('N'), arg_(std::move(s)) {}
    double number(const Ctx& ctx) const override {
        std::string scratch;
        int decimals = 0;
        return val(arg_->text(ctx, scratch), decimals);
    }

  private:
    NodePtr arg_;
};

// PADL, PADR, PAD: numbers as STR() without width, left-trimmed; dates as DTOC().
class PadNode final : public Node {
  public:
    PadNode(Args args, bool leftSide) : Node('C'), args_(std::move(args)), left_(leftSide) {}
    std::string_view text(const Ctx& ctx, std::string& scratch) const override {
        std::string source;
        const std::string_view s = sourceText(ctx, source);
        char fill = ' ';
        if (args_.size() == 3) {
            std::string fillText;
            const std::string_view f = args_[2]->text(ctx, fillText);
            if (!f.empty())
                fill = f[0];
        }
        const int n = checkedLength(left_ ? "PADL" : "PADR", toCount(args_[1]->number(ctx)));
        scratch.clear();
        appendPadded(scratch, s, n, fill, left_);
        return scratch;
    }

  private:
    std::string_view sourceText(const Ctx& ctx, std::string& source) const {
        const Node& x = *args_[0];
        switch (x.type()) {
            case 'C':
                return x.text(ctx, source);
            case 'N': {
                const Number form = *x.displayForm();
                source = formatNumber(x.number(ctx), form.width, form.decimals);
                return ltrim(source);
            }
            default:
                source = dtoc(x.date(ctx));
                return source;
        }
    }

    Args args_;
    bool left_;
};

NodePtr makePad(std::string_view fn, Args& args) {
    const char t = args[0]->type();
    if (t == 'L')
        fail(std::string(fn) + "() cannot pad a logical value");
    if (t == 'N' && !args[0]->displayForm())
        fail(std::string(fn) + "() of a number needs a numeric field or an integer");
    requireType(fn, args, 1, 'N');
    if (args.size() == 3)
        requireType(fn, args, 2, 'C');
    return std::make_unique<PadNode>(std::move(args), fn == "PADL");
}

// ---- logic and record ----

class IifNode final : public Node {
  public:
    explicit IifNode(Args args) : Node(args[1]->type()), args_(std::move(args)) {}
    std::string_view text(const Ctx& ctx, std::string& scratch) const override {
        return pick(ctx).text(ctx, scratch);
    }
    double number(const Ctx& ctx) const override { return pick(ctx).number(ctx); }
    Date date(const Ctx& ctx) const override { return pick(ctx).date(ctx); }
    bool logical(const Ctx& ctx) const override { return pick(ctx).logical(ctx); }

  private:
    const Node& pick(const Ctx& ctx) const {
        return args_[0]->logical(ctx) ? *args_[1] : *args_[2];
    }
    Args args_;
};

NodePtr makeIif(Args& args) {
    requireType("IIF", args, 0, 'L');
    if (args[1]->type() != args[2]->type()) {
        fail(std::string("IIF() branches must have one type, not ") + typeName(args[1]->type()) +
             " and " + typeName(args[2]->type()));
    }
    return std::make_unique<IifNode>(std::move(args));
}

class EmptyNode final : public Node {
  public:
    explicit EmptyNode(NodePtr x) : Node('L'), arg_(std::move(x)) {}
    bool logical(const Ctx& ctx) const override {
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
    bool logical(const Ctx& ctx) const override { return ctx.record->deleted(); }
};

class RecnoNode final : public Node {
  public:
    RecnoNode() : Node('N') {}
    double number(const Ctx& ctx) const override { return ctx.record->recordNumber(); }
    std::optional<Number> displayForm() const override { return Number{0, 10, 0}; }
};

// ---- the table of built-ins ----

struct Builtin {
    std::string_view name;
    int minArgs;
    int maxArgs;
    NodePtr (*build)(std::string_view name, Args& args);
};

NodePtr textMap(std::string_view fn, Args& args, TextMapNode::Map map) {
    requireType(fn, args, 0, 'C');
    return std::make_unique<TextMapNode>(std::move(args[0]), map);
}

NodePtr slice(std::string_view fn, Args& args, SliceNode::Kind kind) {
    requireType(fn, args, 0, 'C');
    for (std::size_t i = 1; i < args.size(); ++i)
        requireType(fn, args, i, 'N');
    return std::make_unique<SliceNode>(kind, std::move(args));
}

NodePtr dateText(std::string_view fn, Args& args) {
    requireType(fn, args, 0, 'D');
    return std::make_unique<DtosNode>(std::move(args[0]), fn == "DTOS");
}

constexpr std::array<Builtin, 22> kBuiltins = {{
    {"STR", 1, 3, makeStr},
    {"STRZERO", 1, 3, makeStr},
    {"DTOS", 1, 1, dateText},
    {"DTOC", 1, 1, dateText},
    {"CTOD", 1, 1,
     [](std::string_view fn, Args& a) -> NodePtr {
         requireType(fn, a, 0, 'C');
         return std::make_unique<CtodNode>(std::move(a[0]));
     }},
    {"UPPER", 1, 1,
     [](std::string_view fn, Args& a) { return textMap(fn, a, mapAscii<'a', 'A'>); }},
    {"LOWER", 1, 1,
     [](std::string_view fn, Args& a) { return textMap(fn, a, mapAscii<'A', 'a'>); }},
    {"SUBSTR", 2, 3, [](std::string_view fn, Args& a) { return slice(fn, a, SliceNode::Substr); }},
    {"LEFT", 2, 2, [](std::string_view fn, Args& a) { return slice(fn, a, SliceNode::Left); }},
    {"RIGHT", 2, 2, [](std::string_view fn, Args& a) { return slice(fn, a, SliceNode::Right); }},
    {"TRIM", 1, 1, [](std::string_view fn, Args& a) { return textMap(fn, a, trimRight); }},
    {"RTRIM", 1, 1, [](std::string_view fn, Args& a) { return textMap(fn, a, trimRight); }},
    {"LTRIM", 1, 1, [](std::string_view fn, Args& a) { return textMap(fn, a, trimLeft); }},
    {"ALLTRIM", 1, 1, [](std::string_view fn, Args& a) { return textMap(fn, a, trimBoth); }},
    {"VAL", 1, 1,
     [](std::string_view fn, Args& a) -> NodePtr {
         requireType(fn, a, 0, 'C');
         return std::make_unique<ValNode>(std::move(a[0]));
     }},
    {"IIF", 3, 3, [](std::string_view, Args& a) { return makeIif(a); }},
    {"EMPTY", 1, 1,
     [](std::string_view, Args& a) -> NodePtr {
         return std::make_unique<EmptyNode>(std::move(a[0]));
     }},
    {"DELETED", 0, 0,
     [](std::string_view, Args&) -> NodePtr { return std::make_unique<DeletedNode>(); }},
    {"RECNO", 0, 0,
     [](std::string_view, Args&) -> NodePtr { return std::make_unique<RecnoNode>(); }},
    {"PADL", 2, 3, makePad},
    {"PADR", 2, 3, makePad},
    {"PAD", 2, 3, [](std::string_view, Args& a) { return makePad("PADR", a); }},
}};

const Builtin* lookup(std::string_view name) {
    for (const auto& b : kBuiltins) {
        if (b.name == name)
            return &b;
    }
    if (name.size() < 4)
        return nullptr;
    const Builtin* found = nullptr;
    for (const auto& b : kBuiltins) {
        if (b.name.substr(0, name.size()) != name)
            continue;
        if (found)
            fail("function name " + std::string(name) + " is ambiguous");
        found = &b;
    }
    return found;
}

}  // namespace

NodePtr makeBuiltin(std::string_view name, std::vector<NodePtr>& args) {
    const Builtin* b = lookup(name);
    if (!b)
        return nullptr;
    const int n = static_cast<int>(args.size());
    if (n < b->minArgs || n > b->maxArgs) {
        const std::string expected =
            b->minArgs == b->maxArgs
                ? std::to_string(b->minArgs)
                : std::to_string(b->minArgs) + " to " + std::to_string(b->maxArgs);
        fail(std::string(b->name) + "() takes " + expected + " argument(s), not " +
             std::to_string(n));
    }
    return b->build(b->name, args);
}

}  // namespace xbase::expr_detail
