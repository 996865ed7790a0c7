/*
 * Builds the string functions: UPPER/LOWER and the trims as a TextMapNode that pairs one argument
 * with a plain function, SUBSTR/LEFT/RIGHT as a SliceNode, and PADL/PADR as a PadNode. Results are
 * views either into the caller's scratch or into the argument's own storage, so each node keeps
 * track of where its input lives before it writes to scratch. Builders check argument types at
 * compile time and pick the variant from the function name.
 */
#include <functional>
#include <string>

#include "xbase/expr/builtins.h"
#include "xbase/expr/text_ops.h"
#include "xbase/numfmt.h"

namespace xbase::expr_detail {

namespace {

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
    // When the input view already points into scratch, the bytes are kept in place; otherwise they
    // are copied, so the string is never assigned from itself.
    const char* base = scratch.data();
    const std::less_equal<const char*> le;  // a total order even for unrelated pointers
    if (le(base, in.data()) && le(in.data(), base + scratch.size())) {
        // Already in the buffer (a child wrote it there): cut it out in place.
        const auto offset = static_cast<std::size_t>(in.data() - base);
        // Cuts the input out of the buffer; for example scratch "  abc  " with the input "abc" at
        // offset 2 is resized to "  abc" and then loses the first two bytes, leaving "abc".
        scratch.resize(offset + in.size());
        scratch.erase(0, offset);
    } else {
        scratch.assign(in);
    }
    for (char& c : scratch) {
        // Only the 26 ASCII letters from From on are mapped, for example 'q' becomes 'q' - 'a' +
        // 'A' = 'Q'; every other byte, including bytes above 127, stays as it is.
        if (c >= From && c <= From + 25)
            c = static_cast<char>(c - From + To);
    }
    return scratch;
}

// The trims return views into their input and never touch scratch; ALLTRIM trims the right side
// first and then the left.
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
        // s may lie in scratch; whatever left, right or substr returns is passed on as it stands.
        const std::string_view s = args_[0]->text(ctx, scratch);
        const double a = args_[1]->number(ctx);
        switch (kind_) {
            case Left:
                return left(s, a);
            case Right:
                return right(s, a);
            default: {
                const bool hasCount = args_.size() == 3;
                // Without a third argument, the count is given as 0 and hasCount is false.
                return substr(s, a, hasCount, hasCount ? args_[2]->number(ctx) : 0);
            }
        }
    }

  private:
    Kind kind_;
    Args args_;
};

class PadNode final : public Node {
  public:
    PadNode(Args args, bool leftSide) : Node('C'), args_(std::move(args)), left_(leftSide) {}
    std::string_view text(const Ctx& ctx, std::string& scratch) const override {
        // The source text goes into a local string because scratch is cleared below; if the source
        // view pointed into scratch, appendPadded would read bytes that had already been cleared.
        std::string source;
        const std::string_view s = sourceText(ctx, source);
        char fill = ' ';
        if (args_.size() == 3) {
            std::string fillText;
            const std::string_view f = args_[2]->text(ctx, fillText);
            // An empty fill text keeps the space; otherwise only its first byte is used.
            if (!f.empty())
                fill = f[0];
        }
        // The target length is checked, naming the function, before any text is built.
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
                // A number is formatted with its display form and then left-trimmed; buildPad has
                // made sure that the display form exists.
                const Number form = *x.displayForm();
                source = formatNumber(x.number(ctx), form.width, form.decimals);
                return ltrim(source);
            }
            default:
                // The default case handles dates, because buildPad rejects logical values.
                source = dtoc(x.date(ctx));
                return source;
        }
    }

    Args args_;
    bool left_;
};

}  // namespace

NodePtr buildCaseMap(std::string_view fn, Args& args) {
    requireType(fn, args, 0, 'C');
    return std::make_unique<TextMapNode>(std::move(args[0]),
                                         fn == "UPPER" ? mapAscii<'a', 'A'> : mapAscii<'A', 'a'>);
}

NodePtr buildTrim(std::string_view fn, Args& args) {
    requireType(fn, args, 0, 'C');
    const TextMapNode::Map map =
        fn == "LTRIM" ? trimLeft : (fn == "ALLTRIM" ? trimBoth : trimRight);
    return std::make_unique<TextMapNode>(std::move(args[0]), map);
}

NodePtr buildSlice(std::string_view fn, Args& args) {
    requireType(fn, args, 0, 'C');
    for (std::size_t i = 1; i < args.size(); ++i)
        requireType(fn, args, i, 'N');
    // Every argument after the first must be numeric; "LEFT" and "RIGHT" are selected by name, and
    // any other name gives SUBSTR.
    const auto kind =
        fn == "LEFT" ? SliceNode::Left : (fn == "RIGHT" ? SliceNode::Right : SliceNode::Substr);
    return std::make_unique<SliceNode>(kind, std::move(args));
}

NodePtr buildPad(std::string_view fn, Args& args) {
    // A logical value cannot be padded, and a number needs a display form, just as STR() without a
    // width does.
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

}  // namespace xbase::expr_detail
