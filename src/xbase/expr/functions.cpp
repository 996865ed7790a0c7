/*
 * Maps a function name from the parser to the node builder of a built-in, using a fixed table of
 * names and argument-count bounds. makeBuiltin looks the name up, first exactly and then as an
 * abbreviation, and checks the argument count against the table. It then passes the arguments to
 * the entry's builder along with the table's full name, so SUBS( builds exactly as SUBSTR would.
 * requireType and checkedLength are shared checks that those builders call.
 */
#include "xbase/expr/functions.h"

#include <array>
#include <string>

#include "xbase/expr/builtins.h"
#include "xbase/expr/text_ops.h"

namespace xbase::expr_detail {

// The index i is zero-based but is reported one-based, so i 0 reads as "argument 1" in the
// message.
void requireType(std::string_view fn, const Args& args, std::size_t i, char type) {
    if (args[i]->type() != type) {
        fail(std::string(fn) + "() argument " + std::to_string(i + 1) + " must be " +
             typeName(type) + ", not " + typeName(args[i]->type()));
    }
}

// Returns n unchanged when it passes, so a builder can use the call inline where it needs the
// length.
int checkedLength(std::string_view fn, int n) {
    if (n > kMaxResultLength)
        fail(std::string(fn) + "() length " + std::to_string(n) + " is too large");
    return n;
}

namespace {

struct Builtin {
    std::string_view name;
    int minArgs;
    int maxArgs;
    NodePtr (*build)(std::string_view name, Args& args);
};

// Several names share one builder, which tells them apart by the name it receives. PAD passes
// "PADR", so it builds exactly as PADR does.
constexpr std::array<Builtin, 22> kBuiltins = {{
    {"STR", 1, 3, buildStr},
    {"STRZERO", 1, 3, buildStr},
    {"DTOS", 1, 1, buildDateText},
    {"DTOC", 1, 1, buildDateText},
    {"CTOD", 1, 1, buildCtod},
    {"UPPER", 1, 1, buildCaseMap},
    {"LOWER", 1, 1, buildCaseMap},
    {"SUBSTR", 2, 3, buildSlice},
    {"LEFT", 2, 2, buildSlice},
    {"RIGHT", 2, 2, buildSlice},
    {"TRIM", 1, 1, buildTrim},
    {"RTRIM", 1, 1, buildTrim},
    {"LTRIM", 1, 1, buildTrim},
    {"ALLTRIM", 1, 1, buildTrim},
    {"VAL", 1, 1, buildVal},
    {"IIF", 3, 3, buildIif},
    {"EMPTY", 1, 1, buildEmpty},
    {"DELETED", 0, 0, buildDeleted},
    {"RECNO", 0, 0, buildRecno},
    {"PADL", 2, 3, buildPad},
    {"PADR", 2, 3, buildPad},
    {"PAD", 2, 3, [](std::string_view, Args& a) { return buildPad("PADR", a); }},
}};

const Builtin* lookup(std::string_view name) {
    for (const auto& b : kBuiltins) {
        if (b.name == name)
            return &b;
    }
    // Names shorter than four letters are never taken as abbreviations, so LEF finds no built-in
    // here.
    if (name.size() < 4)
        return nullptr;
    const Builtin* found = nullptr;
    // Every entry whose name starts with `name` is a candidate. A second candidate fails the
    // compile instead of picking one of them.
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
    // The canonical table name is passed on, not the abbreviation the user wrote.
    return b->build(b->name, args);
}

}  // namespace xbase::expr_detail
