/*
 * Creates an empty table from a JSON array of field descriptions, opened exclusively. Each element
 * needs "name" and a one-letter "type"; "len" and "dec" default to 0. After creating the table it
 * prints the table argument as given.
 */
#include <fstream>

#include "xbase/error.h"
#include "xbase/tool/json_values.h"
#include "xbase/tool/verbs.h"

namespace xbase::tool {

void create(const Args& args, std::ostream& out) {
    const std::filesystem::path path = args.pathAt(0);
    const std::string& fieldsPath = args.value("fields");
    // --kind is required here because `tableOptions` is given no table path, so it cannot probe
    // for the family.
    if (!args.has("kind"))
        throw UsageError("--kind is missing");
    DbfOptions options = tableOptions(args, {}, OpenMode::Exclusive);
    options.mode = OpenMode::Exclusive;

    std::ifstream in(args.pathValue("fields"));
    if (!in)
        throw Error(fieldsPath, "cannot read the field list");
    Json list;
    try {
        list = Json::parse(in);
    } catch (const std::exception& e) {
        throw Error(fieldsPath, std::string("not JSON: ") + e.what());
    }
    if (!list.is_array())
        throw Error(fieldsPath, "the field list is not a JSON array");
    std::vector<FieldSpec> fields;
    for (const Json& f : list) {
        // A missing "type" becomes "", which fails the one-letter check below.
        const std::string type = f.value("type", "");
        if (!f.contains("name") || type.size() != 1)
            throw Error(fieldsPath, "each field needs a name and a one-letter type: " + f.dump());
        fields.push_back(
            {f["name"].get<std::string>(), type[0], f.value("len", 0), f.value("dec", 0)});
    }
    auto table = DbfTable::create(path, fields, options);
    table->close();
    // The path is echoed exactly as typed, not resolved.
    out << args.at(0) << "\n";
}

}  // namespace xbase::tool
