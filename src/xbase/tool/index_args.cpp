/*
 * Opens a table together with its index files as the index verbs need them, and looks up orders by
 * tag name. `openIndexed` builds its options through `tableOptions` and then opens the --index
 * file as well. `taggedOrder` and `createTagOp` work on the resulting `IndexedTable`. Bad input is
 * reported as `xbase::Error` naming the table.
 */
#include "xbase/tool/index_args.h"

#include "xbase/error.h"
#include "xbase/io/utf8_path.h"

namespace xbase::tool {

std::filesystem::path indexOption(const Args& args) {
    // The path is resolved against the current folder at the time of the call, not against the
    // table's folder.
    return std::filesystem::absolute(args.pathValue("index"));
}

std::unique_ptr<IndexedTable> openIndexed(const Args& args, const DbfOptions& options,
                                          bool indexMayBeMissing) {
    auto table = IndexedTable::open(args.pathAt(0), options);
    // When `indexMayBeMissing` is set, the --index file is opened only if `findIndexFile` locates
    // it. Otherwise `openIndex` is always called, and it reports a missing file.
    if (args.has("index") &&
        (!indexMayBeMissing || table->findIndexFile(indexOption(args)).has_value())) {
        table->openIndex(indexOption(args));
    }
    return table;
}

std::unique_ptr<IndexedTable> openIndexed(const Args& args, OpenMode mode) {
    return openIndexed(args, tableOptions(args, args.pathAt(0), mode));
}

Order& taggedOrder(IndexedTable& table, const Args& args) {
    const std::size_t position = table.orderPosition(args.value("tag"));
    // Position 0 is the "not found" result; found orders start at 1.
    if (position == 0) {
        throw Error(table.table().path(), "no open index has a tag named " + args.value("tag"));
    }
    return *table.orderAt(position);
}

void createTagOp(IndexedTable& table, const Json& op) {
    // All three members are checked before `createTag` runs, so a malformed operation changes
    // nothing.
    for (const char* member : {"index", "tag", "key"}) {
        if (!op.contains(member) || !op[member].is_string()) {
            throw Error(table.table().path(), std::string("create-tag needs \"") + member + "\"");
        }
    }
    table.createTag(pathFromUtf8(op["index"].get<std::string>()), op["tag"].get<std::string>(),
                    op["key"].get<std::string>());
}

}  // namespace xbase::tool
