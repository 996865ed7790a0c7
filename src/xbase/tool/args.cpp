#include "xbase/error.h"
#include "xbase/tool/verbs.h"

namespace xbase::tool {

const std::string& Args::value(const std::string& name) const {
    const auto it = options.find(name);
    if (it == options.end())
        throw UsageError("--" + name + " is missing");
    return it->second;
}

const std::string& Args::at(std::size_t i) const {
    if (i >= positional.size())
        throw UsageError("too few arguments");
    return positional[i];
}

DbfOptions tableOptions(const Args& args, const std::string& table, OpenMode mode) {
    DbfOptions o;
    o.codePage = args.has("oem") ? CodePage::Cp852 : CodePage::Cp1250;
    o.mode = args.has("exclusive") ? OpenMode::Exclusive : mode;
    if (args.has("kind")) {
        const std::string& kind = args.value("kind");
        if (kind != "cdx" && kind != "nsx")
            throw UsageError("--kind is cdx or nsx");
        o.family = kind == "nsx" ? LockFamily::Nsx : LockFamily::Cdx;
    } else if (!table.empty()) {
        // SMT memo files belong to NSX tables; everything else is locked the FoxPro way.
        auto probe = DbfTable::open(table, DbfOptions{o.codePage, OpenMode::ReadOnly});
        o.family = probe->header().version() == 0xE5 ? LockFamily::Nsx : LockFamily::Cdx;
    }
    return o;
}

}  // namespace xbase::tool
