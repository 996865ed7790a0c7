#pragma once
// Splits expression text into tokens. Internal to the expr folder.

#include <string>
#include <string_view>
#include <vector>

namespace xbase::expr_detail {

enum class Tok {
    End,
    Number,      // text: the literal as written
    String,      // text: the bytes between the delimiters
    Logical,     // text: "T" or "F"
    Identifier,  // text: upper case
    LParen,
    RParen,
    Comma,
    Arrow,  // ->
    Dot,    // alias.field
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Power,     // ** or ^
    Equal,     // =
    Exact,     // ==
    NotEqual,  // != <> #
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Contains,  // $
    Not,       // ! .NOT.
    And,
    Or,
};

struct Token {
    Tok kind = Tok::End;
    std::string text;
    std::size_t pos = 0;  // byte offset in the expression, for messages
};

// All tokens of `text`, ending with one Tok::End. Throws ExpressionError (through fail()) on a
// byte that starts no token or on an unterminated string.
std::vector<Token> tokenize(std::string_view text);

}  // namespace xbase::expr_detail
