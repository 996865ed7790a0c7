#include <cstdlib>

#include "xbase/error.h"
#include "xbase/tool/index_args.h"

namespace xbase::tool {

// Seeks VALUE (text; a number for numeric tags; dd.mm.yyyy or YYYYMMDD for date tags) in the
// tag and prints whether it was found and the record the table stands on.
void seek(const Args& args, std::ostream& out) {
    auto table = openIndexed(args, OpenMode::ReadOnly);
    Order& order = taggedOrder(*table, args);
    table->table().setOrder(&order);
    table->table().setShowDeleted(true);
    const std::string& value = args.at(1);
    const bool soft = args.has("soft");
    bool found = false;
    switch (order.keyType()) {
        case 'N':
            found = table->table().seek(std::strtod(value.c_str(), nullptr), soft);
            break;
        case 'D': {
            const auto date =
                value.find('.') != std::string::npos ? Date::parse(value) : Date::fromDtos(value);
            if (!date) {
                throw UsageError("not a date: " + value);
            }
            found = table->table().seek(*date, soft);
            break;
        }
        default:
            found = table->table().seek(value, soft);
    }
    Json line;
    line["found"] = found;
    line["eof"] = table->table().eof();
    line["recno"] = table->table().eof() ? 0 : table->table().recno();
    out << line.dump() << "\n";
}

}  // namespace xbase::tool
