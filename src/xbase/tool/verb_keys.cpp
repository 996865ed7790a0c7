#include "xbase/hex_text.h"
#include "xbase/tool/index_args.h"

namespace xbase::tool {

// Every entry of one tag in its own order, deleted records included, as the manifests list them.
void keys(const Args& args, std::ostream& out) {
    auto table = openIndexed(args, OpenMode::ReadOnly);
    Order& order = taggedOrder(*table, args);
    for (auto e = order.first(); e; e = order.next(*e)) {
        out << Json::array({e->recno, hexText(e->key)}).dump() << "\n";
    }
}

}  // namespace xbase::tool
