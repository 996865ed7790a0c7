/*
 * Turns expression text into a typed node tree by recursive descent over the token vector. It has
 * one method per precedence level: .OR. (lowest), then .AND., .NOT., comparisons, + and -, * / %,
 * power, unary sign and primaries. Each level builds its node through the operator or term
 * builders as soon as both operands exist, so a type error stops the parse at that operator. Field
 * names resolve against the layout, and calls go to the built-ins first, then to the registry. A
 * shared depth counter and a token cap bound the recursion.
 */
#include "xbase/expr/parser.h"

#include <string>
#include <vector>

#include "xbase/expr/functions.h"
#include "xbase/expr/lexer.h"
#include "xbase/expr/operators.h"
#include "xbase/expr/terms.h"
#include "xbase/expr/user_function.h"

namespace xbase::expr_detail {

namespace {

// Deeper nesting or longer operator chains than these are no real key or filter; refusing
// them keeps the recursion of parsing, evaluating and destroying the tree bounded.
constexpr int kMaxDepth = 200;
constexpr std::size_t kMaxTokens = 4000;

// Only ASCII letters change, which matches the lexer's upper-casing of identifiers.
std::string upperAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

class Parser {
  public:
    Parser(std::string_view text, const FieldLayout& layout, const FunctionRegistry& functions)
        : tokens_(tokenize(text)),
          layout_(layout),
          functions_(functions),
          alias_(upperAscii(layout.alias())) {}

    NodePtr run() {
        // The token count, End included, is checked before any parsing starts.
        if (tokens_.size() > kMaxTokens)
            fail("expression too long");
        NodePtr root = orLevel();
        // Anything left over after a whole expression is an error; in "A B", for example, B is
        // reported as unexpected.
        if (peek().kind != Tok::End)
            unexpected();
        return root;
    }

  private:
    // No method consumes the End token, so pos_ never passes it and peek() stays in range.
    const Token& peek() const { return tokens_[pos_]; }
    bool accept(Tok kind) {
        if (peek().kind != kind)
            return false;
        ++pos_;
        return true;
    }
    void expect(Tok kind, const char* what) {
        if (!accept(kind))
            fail(std::string("expected ") + what + " at position " +
                 std::to_string(peek().pos + 1));
    }
    [[noreturn]] void unexpected() const {
        if (peek().kind == Tok::End)
            fail("unexpected end of expression");
        fail("unexpected '" + peek().text + "' at position " + std::to_string(peek().pos + 1));
    }

    // Counts nesting on the way down so hostile text cannot exhaust the stack.
    struct Depth {
        // Each nested level increments the shared counter, and the destructor undoes this on the
        // way back. The count therefore reflects the current recursion only, and level 201 fails.
        explicit Depth(int& d) : d_(d) {
            if (++d_ > kMaxDepth)
                fail("expression nested too deeply");
        }
        ~Depth() { --d_; }
        int& d_;
    };

    NodePtr orLevel() {
        NodePtr left = andLevel();
        while (accept(Tok::Or))
            left = makeLogical(Tok::Or, std::move(left), andLevel());
        return left;
    }

    NodePtr andLevel() {
        NodePtr left = notLevel();
        while (accept(Tok::And))
            left = makeLogical(Tok::And, std::move(left), notLevel());
        return left;
    }

    NodePtr notLevel() {
        // Counted here as well as in unary(), since a chain of .NOT. recurses without passing
        // through parentheses.
        Depth depth(depth_);
        if (accept(Tok::Not))
            return makeNot(notLevel());
        return relationLevel();
    }

    static bool isRelation(Tok k) {
        return k == Tok::Equal || k == Tok::Exact || k == Tok::NotEqual || k == Tok::Less ||
               k == Tok::LessEqual || k == Tok::Greater || k == Tok::GreaterEqual ||
               k == Tok::Contains;
    }

    NodePtr relationLevel() {
        NodePtr left = additive();
        while (isRelation(peek().kind)) {
            const Tok op = tokens_[pos_++].kind;
            left = makeComparison(op, std::move(left), additive());
        }
        return left;
    }

    NodePtr additive() {
        NodePtr left = multiplicative();
        while (peek().kind == Tok::Plus || peek().kind == Tok::Minus) {
            const Tok op = tokens_[pos_++].kind;
            left = makeArithmetic(op, std::move(left), multiplicative());
        }
        return left;
    }

    NodePtr multiplicative() {
        NodePtr left = power();
        while (peek().kind == Tok::Star || peek().kind == Tok::Slash ||
               peek().kind == Tok::Percent) {
            const Tok op = tokens_[pos_++].kind;
            left = makeArithmetic(op, std::move(left), power());
        }
        return left;
    }

    NodePtr power() {
        NodePtr left = unary();
        // Left-associative: 2 ** 3 ** 2 is (2 ** 3) ** 2, which gives 64.
        while (accept(Tok::Power))
            left = makeArithmetic(Tok::Power, std::move(left), unary());
        return left;
    }

    NodePtr unary() {
        Depth depth(depth_);
        if (peek().kind == Tok::Minus || peek().kind == Tok::Plus) {
            const Tok op = tokens_[pos_++].kind;
            // Sign binds tighter than power, because power() reads its operands through unary().
            // So -2 ** 2 is (-2) ** 2, which gives 4.
            return makeSign(op, unary());
        }
        return primary();
    }

    NodePtr primary() {
        // This reference stays valid because tokens_ is not changed during parsing.
        const Token& t = peek();
        switch (t.kind) {
            case Tok::Number:
                ++pos_;
                return makeNumberLiteral(t.text);
            case Tok::String:
                ++pos_;
                return makeTextLiteral(t.text);
            case Tok::Logical:
                ++pos_;
                return makeLogicalLiteral(t.text == "T");
            case Tok::LParen: {
                Depth depth(depth_);
                ++pos_;
                NodePtr inner = orLevel();
                expect(Tok::RParen, "')'");
                return inner;
            }
            case Tok::Identifier:
                return identifier();
            default:
                unexpected();
        }
    }

    NodePtr identifier() {
        const std::string name = tokens_[pos_++].text;
        if (accept(Tok::LParen))
            return call(name);
        // NAME->FIELD and NAME.FIELD both qualify a field. The qualifier must be FIELD, _FIELD or
        // this layout's alias, all compared in upper case.
        if (accept(Tok::Arrow) || accept(Tok::Dot)) {
            if (name != "FIELD" && name != "_FIELD" && name != alias_)
                fail("alias " + name + " is not this table's (" + alias_ + ")");
            if (peek().kind != Tok::Identifier)
                unexpected();
            return field(tokens_[pos_++].text);
        }
        return field(name);
    }

    NodePtr field(const std::string& name) {
        const auto& fields = layout_.fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // The first field whose upper-cased name equals the identifier wins, and its position
            // in the layout is passed along with it.
            if (upperAscii(fields[i].name) == name)
                return makeFieldRef(fields[i], static_cast<int>(i));
        }
        fail("unknown field " + name);
    }

    NodePtr call(const std::string& name) {
        std::vector<NodePtr> args;
        {
            Depth depth(depth_);
            // An empty list () gives zero arguments, which the arity checks then judge like any
            // other count.
            if (!accept(Tok::RParen)) {
                do {
                    args.push_back(orLevel());
                } while (accept(Tok::Comma));
                expect(Tok::RParen, "')' or ','");
            }
        }
        // Built-ins are tried before the registry. A registered function whose name equals, or
        // abbreviates, a built-in's name is therefore never reached.
        if (NodePtr builtin = makeBuiltin(name, args))
            return builtin;
        if (const UserFunction* fn = functions_.find(name))
            return makeUserCall(name, *fn, std::move(args));
        fail("unknown function " + name + "()");
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    const FieldLayout& layout_;
    const FunctionRegistry& functions_;
    std::string alias_;
};

}  // namespace

NodePtr parse(std::string_view text, const FieldLayout& layout, const FunctionRegistry& functions) {
    return Parser(text, layout, functions).run();
}

}  // namespace xbase::expr_detail
