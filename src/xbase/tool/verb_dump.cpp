/*
 * Prints every record, deleted ones included, in physical order as one JSON line each, holding
 * recno, deletion mark and fields.
 */
#include "xbase/tool/json_values.h"
#include "xbase/tool/verbs.h"

namespace xbase::tool {

void dump(const Args& args, std::ostream& out) {
    DbfOptions options = tableOptions(args, {}, OpenMode::ReadOnly);
    options.mode = OpenMode::ReadOnly;
    auto table = DbfTable::open(args.pathAt(0), options);
    table->setShowDeleted(true);
    for (table->goTop(); !table->eof(); table->skip()) {
        Json line;
        line["recno"] = table->recno();
        line["deleted"] = table->deleted();
        line["fields"] = recordToJson(*table);
        out << line.dump() << "\n";
    }
}

}  // namespace xbase::tool
