/*
 * Both public functions share one counter, nextCode, and differ only in the leftmost position they
 * may raise.
 */
#include "kvo/import/code_templates.h"

#include "xbase/codepage/codepage.h"

namespace kvo {

namespace {

char successor(char c) {
    if (c == 'N')
        return 'P';
    if (c == '9')
        return 'A';
    return static_cast<char>(c + 1);
}

std::optional<std::string> nextCode(std::string_view last, std::string_view templ,
                                    std::size_t firstRaised) {
    std::string code(last.substr(0, 4));
    // A shorter last code is padded with spaces; a longer one is cut to four characters.
    code.resize(4, ' ');
    std::string limit = xbase::upperUtf8(templ);
    if (limit.find_first_not_of(' ') == std::string::npos)
        limit = "9999";
    // A template shorter than four characters allows up to "9" in its missing positions, so "ZZ"
    // acts as "ZZ99".
    limit.resize(4, '9');
    // Scanning from the right finds the lowest position that can still grow: with last "0199"
    // under "9999", the last two positions are at the limit, and raising the second one gives
    // "0200".
    for (std::size_t pos = 4; pos-- > firstRaised;) {
        if (static_cast<unsigned char>(code[pos]) < static_cast<unsigned char>(limit[pos])) {
            code[pos] = successor(code[pos]);
            for (std::size_t after = pos + 1; after < 4; ++after)
                code[after] = '0';
            return code;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> novasifra(std::string_view last, std::string_view templ) {
    return nextCode(last, templ, 0);
}

std::optional<std::string> novasifram(std::string_view last, std::string_view templ) {
    return nextCode(last, templ, 1);
}

}  // namespace kvo
