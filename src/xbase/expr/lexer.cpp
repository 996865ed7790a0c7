/*
 * Turns expression text into a flat vector of tokens that ends in one End token, and the parser
 * walks this vector by index. Each token keeps its byte offset for error messages. At each
 * position the lexer tries, in order, dotted words, numbers, identifiers, quoted strings and
 * symbols. Identifiers are upper-cased here, so later name lookups only ever compare upper case.
 */
#include "xbase/expr/lexer.h"

#include <array>

#include "xbase/expr/node.h"

namespace xbase::expr_detail {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isIdentChar(char c) {
    return isIdentStart(c) || isDigit(c);
}
// Works on ASCII only: code-page bytes outside a to z are left as they are.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// REQUIRES pos <= text.size(). `word` must already be upper case, because only the text side is
// folded; for example ".and." matches ".AND.".
bool startsWithNoCase(std::string_view text, std::size_t pos, std::string_view word) {
    if (text.size() - pos < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (upper(text[pos + i]) != word[i])
            return false;
    }
    return true;
}

// Dotted words: logical literals and the word operators.
struct DotWord {
    std::string_view word;
    Tok kind;
    const char* text;
};
// .Y. and .N. produce the same token text as .T. and .F., so the parser only ever sees T or F.
constexpr std::array<DotWord, 7> kDotWords = {{
    {".AND.", Tok::And, ""},
    {".OR.", Tok::Or, ""},
    {".NOT.", Tok::Not, ""},
    {".T.", Tok::Logical, "T"},
    {".F.", Tok::Logical, "F"},
    {".Y.", Tok::Logical, "T"},
    {".N.", Tok::Logical, "F"},
}};

// Operators of one or two characters, longest first.
struct Symbol {
    std::string_view text;
    Tok kind;
};
// Order matters here: each two-character symbol must come before its one-character prefix.
// Otherwise "<=" would lex as "<" followed by "=", and "->" as minus followed by greater.
constexpr std::array<Symbol, 22> kSymbols = {{
    {"->", Tok::Arrow},    {"**", Tok::Power},     {"==", Tok::Exact},        {"!=", Tok::NotEqual},
    {"<>", Tok::NotEqual}, {"<=", Tok::LessEqual}, {">=", Tok::GreaterEqual}, {"(", Tok::LParen},
    {")", Tok::RParen},    {",", Tok::Comma},      {"+", Tok::Plus},          {"-", Tok::Minus},
    {"*", Tok::Star},      {"/", Tok::Slash},      {"%", Tok::Percent},       {"^", Tok::Power},
    {"=", Tok::Equal},     {"#", Tok::NotEqual},   {"<", Tok::Less},          {">", Tok::Greater},
    {"$", Tok::Contains},  {"!", Tok::Not},
}};

class Lexer {
  public:
    explicit Lexer(std::string_view text) : text_(text) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        for (;;) {
            skipBlanks();
            if (pos_ >= text_.size())
                break;
            out.push_back(next());
        }
        // The End token sits at the text's length. This lets the parser always peek one token past
        // the last real one, and its messages point just past the end.
        out.push_back(Token{Tok::End, "", text_.size()});
        return out;
    }

  private:
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\n'))
            ++pos_;
    }

    Token next() {
        const std::size_t start = pos_;
        const char c = text_[pos_];
        // A dot starts a dotted word or a number such as .5. Otherwise it stands alone as the
        // separator in alias.field.
        if (c == '.') {
            for (const auto& w : kDotWords) {
                if (startsWithNoCase(text_, pos_, w.word)) {
                    pos_ += w.word.size();
                    return Token{w.kind, w.text, start};
                }
            }
            // For ".5", number() finds no leading digits, then takes the dot and the fraction,
            // giving the token ".5".
            if (pos_ + 1 < text_.size() && isDigit(text_[pos_ + 1]))
                return number();
            ++pos_;
            return Token{Tok::Dot, ".", start};
        }
        if (isDigit(c))
            return number();
        if (isIdentStart(c))
            return identifier();
        if (c == '"' || c == '\'' || c == '[')
            return string(c == '[' ? ']' : c);
        for (const auto& s : kSymbols) {
            if (text_.substr(pos_, s.text.size()) == s.text) {
                pos_ += s.text.size();
                return Token{s.kind, std::string(s.text), start};
            }
        }
        fail("unexpected character '" + std::string(1, c) + "' at position " +
             std::to_string(start + 1));
    }

    Token number() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && isDigit(text_[pos_]))
            ++pos_;
        // A dot belongs to the number only when a digit follows it. "12.5" is one token, while in
        // "12." the dot becomes a separate Dot token.
        if (pos_ + 1 < text_.size() && text_[pos_] == '.' && isDigit(text_[pos_ + 1])) {
            ++pos_;
            while (pos_ < text_.size() && isDigit(text_[pos_]))
                ++pos_;
        }
        return Token{Tok::Number, std::string(text_.substr(start, pos_ - start)), start};
    }

    Token identifier() {
        const std::size_t start = pos_;
        std::string name;
        while (pos_ < text_.size() && isIdentChar(text_[pos_]))
            name.push_back(upper(text_[pos_++]));
        return Token{Tok::Identifier, std::move(name), start};
    }

    // There are no escapes: the string ends at the first closing delimiter. A quote of the other
    // kind can therefore sit inside, as in "it's", and [ closes with ].
    Token string(char close) {
        const std::size_t start = pos_++;
        const std::size_t end = text_.find(close, pos_);
        if (end == std::string_view::npos)
            fail("unterminated string starting at position " + std::to_string(start + 1));
        Token t{Tok::String, std::string(text_.substr(pos_, end - pos_)), start};
        pos_ = end + 1;
        return t;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::vector<Token> tokenize(std::string_view text) {
    return Lexer(text).run();
}

}  // namespace xbase::expr_detail
