/*
 * Lists every order of every open index file as one JSON line each, with its key, filter, flags
 * and key shape.
 */
#include "xbase/tool/index_args.h"

namespace xbase::tool {

void tags(const Args& args, std::ostream& out) {
    auto table = openIndexed(args, OpenMode::ReadOnly);
    // Orders are numbered from 1 and continue across files, in the sequence `indexFiles` lists
    // them.
    std::size_t position = 0;
    for (const auto& file : table->indexFiles()) {
        for (std::size_t i = 0; i < file->tagCount(); ++i) {
            const Order& tag = file->tag(i);
            Json line;
            line["order"] = ++position;
            line["file"] = file->path();
            line["kind"] = file->kind() == IndexKind::Nsx ? "nsx" : "cdx";
            line["name"] = tag.tagName();
            line["key"] = tag.keyExpression();
            line["for"] = tag.forExpression();
            line["unique"] = tag.unique();
            line["descending"] = tag.descending();
            line["key_type"] = std::string(1, tag.keyType());
            line["key_length"] = tag.keyLength();
            out << line.dump() << "\n";
        }
    }
}

}  // namespace xbase::tool
