#include "xbase/error.h"
#include "xbase/expr/expression.h"

namespace xbase {

namespace {

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// SORTNAME(c): the collation key is defined on Windows-1250 text, the bytes come in the
// table's page, and the key goes back into that page so it compares with other keys there.
Value sortname(const std::vector<Value>& args, const CallContext& context) {
    if (args[0].type() != 'C')
        throw ExpressionError("", "SORTNAME() argument must be character");
    const std::string ansi = convert(args[0].asString(), context.codePage, CodePage::Cp1250);
    return Value::character(convert(sortnameKey(ansi), CodePage::Cp1250, context.codePage));
}

FunctionRegistry makeStandard() {
    FunctionRegistry r;
    r.add("SORTNAME", 1, 'C', sortname);
    return r;
}

}  // namespace

void FunctionRegistry::add(std::string name, int arity, char resultType, Function fn) {
    functions_[upperAscii(name)] = UserFunction{arity, resultType, std::move(fn)};
}

const UserFunction* FunctionRegistry::find(std::string_view name) const {
    const auto it = functions_.find(upperAscii(name));
    return it == functions_.end() ? nullptr : &it->second;
}

const FunctionRegistry& FunctionRegistry::standard() {
    static const FunctionRegistry registry = makeStandard();
    return registry;
}

}  // namespace xbase
