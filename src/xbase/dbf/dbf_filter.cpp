// The filter condition, compiled once against the table's fields.

#include <memory>

#include "xbase/dbf/dbf_table.h"
#include "xbase/error.h"
#include "xbase/expr/expression.h"

namespace xbase {

void DbfTable::setFilter(std::string_view expression) {
    checkOpen();
    const auto first = expression.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        filter_ = nullptr;
        filterText_.clear();
        return;
    }
    std::shared_ptr<Expression> compiled;
    try {
        compiled = std::make_shared<Expression>(Expression::compile(expression, *this));
    } catch (const Error&) {
        // Callers show this text as it stands; the detail is of no use to them.
        throw Error("", "Invalid Query Expression");
    }
    if (compiled->resultType() != 'L')
        throw Error("", "Invalid Query Expression");
    filterText_ = std::string(expression);
    filter_ = [compiled](const RecordView& record) { return compiled->test(record); };
}

}  // namespace xbase
