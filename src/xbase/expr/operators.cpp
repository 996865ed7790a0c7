/*
 * Builds and evaluates the operator nodes of the tree. Each make function reads its operands'
 * types and picks the node class the language defines for that combination, or fails. Type errors
 * therefore surface while parsing, and evaluation never checks types. At evaluation each node
 * calls the typed accessors of its children and combines their results. Chains of text + and - are
 * flattened into one node, and .AND./.OR. nodes skip the right side when the left side already
 * decides.
 */
#include "xbase/expr/operators.h"

#include <cmath>
#include <vector>

#include "xbase/expr/text_ops.h"

namespace xbase::expr_detail {

namespace {

// Used only for messages. ^ and ** both show as **, and anything not listed, such as Tok::Not,
// shows as .NOT..
const char* opName(Tok op) {
    switch (op) {
        case Tok::Plus:
            return "+";
        case Tok::Minus:
            return "-";
        case Tok::Star:
            return "*";
        case Tok::Slash:
            return "/";
        case Tok::Percent:
            return "%";
        case Tok::Power:
            return "**";
        case Tok::Equal:
            return "=";
        case Tok::Exact:
            return "==";
        case Tok::NotEqual:
            return "!=";
        case Tok::Less:
            return "<";
        case Tok::LessEqual:
            return "<=";
        case Tok::Greater:
            return ">";
        case Tok::GreaterEqual:
            return ">=";
        case Tok::Contains:
            return "$";
        case Tok::And:
            return ".AND.";
        case Tok::Or:
            return ".OR.";
        default:
            return ".NOT.";
    }
}

[[noreturn]] void typeMismatch(Tok op, char left, char right) {
    fail(std::string("operator ") + opName(op) + " cannot combine " + typeName(left) + " and " +
         typeName(right) + " values");
}

// ---- numbers ----

class SignNode final : public Node {
  public:
    SignNode(bool negate, NodePtr operand)
        : Node('N'), negate_(negate), operand_(std::move(operand)) {}
    double number(const Ctx& ctx) const override {
        const double v = operand_->number(ctx);
        return negate_ ? -v : v;
    }
    // Passes the operand's display form through, so -FIELD keeps the field's width when STR()
    // formats it.
    std::optional<Number> displayForm() const override { return operand_->displayForm(); }

  private:
    bool negate_;
    NodePtr operand_;
};

class ArithmeticNode final : public Node {
  public:
    ArithmeticNode(Tok op, NodePtr l, NodePtr r)
        : Node('N'), op_(op), left_(std::move(l)), right_(std::move(r)) {}
    double number(const Ctx& ctx) const override {
        const double a = left_->number(ctx);
        const double b = right_->number(ctx);
        switch (op_) {
            case Tok::Plus:
                return a + b;
            case Tok::Minus:
                return a - b;
            case Tok::Star:
                return a * b;
            // A zero divisor gives 0, what the default xBase error handler substitutes.
            case Tok::Slash:
                return b == 0 ? 0 : a / b;
            case Tok::Percent:
                // fmod keeps the sign of the dividend: -7 % 3 gives -1.
                return b == 0 ? 0 : std::fmod(a, b);
            default:
                // Of the operators makeArithmetic is documented to take, only Tok::Power is left
                // for this branch.
                return std::pow(a, b);
        }
    }

  private:
    Tok op_;
    NodePtr left_, right_;
};

// ---- characters ----

// A chain of `+` and `-` on strings, flattened so a key of many fields is built in one buffer.
class ConcatNode final : public Node {
  public:
    ConcatNode() : Node('C') {}
    void add(bool minus, NodePtr part) { parts_.push_back({minus, std::move(part)}); }
    // Takes over the parts of `other` when it is a concatenation too (left-associative chain).
    static std::unique_ptr<ConcatNode> from(NodePtr left) {
        // When the left side is already a concatenation, that node is taken over instead of
        // wrapped. A+B+C then becomes one node with three parts rather than nested nodes.
        // release() and the new unique_ptr refer to the same object, so ownership passes without
        // copying.
        if (auto* c = dynamic_cast<ConcatNode*>(left.get())) {
            left.release();
            return std::unique_ptr<ConcatNode>(c);
        }
        auto node = std::make_unique<ConcatNode>();
        node->add(false, std::move(left));
        return node;
    }

    std::string_view text(const Ctx& ctx, std::string& scratch) const override {
        // Children write into `part`, never into `scratch`, so appending their views is safe.
        scratch.clear();
        std::string part;
        for (const auto& p : parts_) {
            // Every child reuses `part`, and each view is appended before the next child can
            // overwrite it.
            const std::string_view v = p.node->text(ctx, part);
            if (p.minus) {
                // Minus moves the trailing blanks of the text built so far to the end, so the
                // total length is kept. For example, "AB  " - "CD" gives "ABCD  ".
                const std::size_t blanks = scratch.size() - rtrim(scratch).size();
                scratch.resize(scratch.size() - blanks);
                scratch.append(v);
                scratch.append(blanks, ' ');
            } else {
                scratch.append(v);
            }
        }
        return scratch;
    }

  private:
    struct Part {
        bool minus;
        NodePtr node;
    };
    std::vector<Part> parts_;
};

class DateShiftNode final : public Node {
  public:
    // date + days or date - days (`sign` -1).
    DateShiftNode(NodePtr d, NodePtr days, int sign)
        : Node('D'), date_(std::move(d)), days_(std::move(days)), sign_(sign) {}
    Date date(const Ctx& ctx) const override {
        const Date d = date_->date(ctx);
        // Days are truncated toward zero before the sign is applied: + 2.9 shifts by 2, and - 2.9
        // shifts by -2.
        const double n = std::trunc(days_->number(ctx)) * sign_;
        // Beyond the calendar's years 1 to 9999 (or for no number at all) there is no date.
        const auto jd = static_cast<double>(d.julian());
        // The bounds are checked in double, so the int64 conversion below only sees a day count
        // that keeps the result inside the calendar.
        if (d.empty() || !(jd + n >= first_ && jd + n <= last_))
            return Date();
        return d.addDays(static_cast<std::int64_t>(n));
    }

  private:
    // Julian numbers of the first and last day, computed when each node is built.
    const double first_ = static_cast<double>(Date::fromYmd(1, 1, 1).julian());
    const double last_ = static_cast<double>(Date::fromYmd(9999, 12, 31).julian());
    NodePtr date_, days_;
    int sign_;
};

class DateDiffNode final : public Node {
  public:
    DateDiffNode(NodePtr l, NodePtr r) : Node('N'), left_(std::move(l)), right_(std::move(r)) {}
    double number(const Ctx& ctx) const override {
        // Left minus right in days, so a later left date gives a positive number.
        return static_cast<double>(left_->date(ctx).julian() - right_->date(ctx).julian());
    }

  private:
    NodePtr left_, right_;
};

// ---- comparisons ----

class CompareNode final : public Node {
  public:
    CompareNode(Tok op, NodePtr l, NodePtr r)
        : Node('L'), op_(op), left_(std::move(l)), right_(std::move(r)) {}

    bool logical(const Ctx& ctx) const override {
        // makeComparison accepts only equal operand types, so the left type stands for both sides.
        switch (left_->type()) {
            case 'C':
                return compareText(ctx);
            case 'N':
                return decide(compareValues(left_->number(ctx), right_->number(ctx)));
            case 'D':
                return decide(compareValues(left_->date(ctx), right_->date(ctx)));
            default:
                return decide(compareValues(left_->logical(ctx), right_->logical(ctx)));
        }
    }

  private:
    template <typename T>
    static int compareValues(const T& a, const T& b) {
        // Needs only operator< on T; equal values give 0.
        return a < b ? -1 : (b < a ? 1 : 0);
    }

    bool decide(int c) const {
        switch (op_) {
            case Tok::Equal:
            case Tok::Exact:
                return c == 0;
            case Tok::NotEqual:
                return c != 0;
            case Tok::Less:
                return c < 0;
            case Tok::LessEqual:
                return c <= 0;
            case Tok::Greater:
                return c > 0;
            // The default covers GreaterEqual. Contains on text is settled in compareText before
            // decide(), and makeComparison refuses it for other types.
            default:
                return c >= 0;
        }
    }

    bool compareText(const Ctx& ctx) const {
        // Two separate scratch strings are needed because both views must stay valid at the same
        // time.
        std::string sa, sb;
        const std::string_view a = left_->text(ctx, sa);
        const std::string_view b = right_->text(ctx, sb);
        // == on text compares lengths and every byte. On numbers, dates and logicals it goes
        // through decide() exactly like =.
        if (op_ == Tok::Exact)
            return a == b;
        if (op_ == Tok::Contains)
            return contains(a, b);
        return decide(compareExactOff(a, b));
    }

    Tok op_;
    NodePtr left_, right_;
};

// ---- logicals ----

class NotNode final : public Node {
  public:
    explicit NotNode(NodePtr operand) : Node('L'), operand_(std::move(operand)) {}
    bool logical(const Ctx& ctx) const override { return !operand_->logical(ctx); }

  private:
    NodePtr operand_;
};

class AndOrNode final : public Node {
  public:
    AndOrNode(bool isAnd, NodePtr l, NodePtr r)
        : Node('L'), isAnd_(isAnd), left_(std::move(l)), right_(std::move(r)) {}
    bool logical(const Ctx& ctx) const override {
        const bool a = left_->logical(ctx);
        // For .AND. a false left side decides the result, and for .OR. a true one does. Only
        // otherwise is the right side evaluated, so .F. .AND. X never evaluates X.
        if (a != isAnd_)
            return a;
        return right_->logical(ctx);
    }

  private:
    bool isAnd_;
    NodePtr left_, right_;
};

}  // namespace

NodePtr makeSign(Tok op, NodePtr operand) {
    if (operand->type() != 'N') {
        fail(std::string("unary ") + (op == Tok::Minus ? "-" : "+") + " needs a number, not a " +
             typeName(operand->type()) + " value");
    }
    return std::make_unique<SignNode>(op == Tok::Minus, std::move(operand));
}

NodePtr makeArithmetic(Tok op, NodePtr left, NodePtr right) {
    const char l = left->type();
    const char r = right->type();
    if (l == 'N' && r == 'N')
        return std::make_unique<ArithmeticNode>(op, std::move(left), std::move(right));
    // Besides numbers, + and - also join text, shift a date by days (number + date is allowed,
    // number - date is not) and subtract two dates. Any other pair fails.
    if (op == Tok::Plus || op == Tok::Minus) {
        if (l == 'C' && r == 'C') {
            auto node = ConcatNode::from(std::move(left));
            node->add(op == Tok::Minus, std::move(right));
            return node;
        }
        if (l == 'D' && r == 'N')
            return std::make_unique<DateShiftNode>(std::move(left), std::move(right),
                                                   op == Tok::Plus ? 1 : -1);
        if (op == Tok::Plus && l == 'N' && r == 'D')
            return std::make_unique<DateShiftNode>(std::move(right), std::move(left), 1);
        if (op == Tok::Minus && l == 'D' && r == 'D')
            return std::make_unique<DateDiffNode>(std::move(left), std::move(right));
    }
    typeMismatch(op, l, r);
}

NodePtr makeComparison(Tok op, NodePtr left, NodePtr right) {
    const char l = left->type();
    const char r = right->type();
    // Both sides must have the same type, and $ also needs text; comparing a date with text, for
    // example, fails at compile time.
    if (l != r || (op == Tok::Contains && l != 'C'))
        typeMismatch(op, l, r);
    return std::make_unique<CompareNode>(op, std::move(left), std::move(right));
}

NodePtr makeNot(NodePtr operand) {
    if (operand->type() != 'L')
        fail(std::string(".NOT. needs a logical value, not a ") + typeName(operand->type()));
    return std::make_unique<NotNode>(std::move(operand));
}

NodePtr makeLogical(Tok op, NodePtr left, NodePtr right) {
    if (left->type() != 'L' || right->type() != 'L')
        typeMismatch(op, left->type(), right->type());
    return std::make_unique<AndOrNode>(op == Tok::And, std::move(left), std::move(right));
}

}  // namespace xbase::expr_detail
