// xbase-tool: looks into and changes xBase tables from the command line.
//   xbase-tool VERB ARGUMENTS...   (see the usage lines below)
// Exit status: 0 done, 1 failed (one line on stderr), 2 wrong command line.

#include <iostream>
#include <string_view>

#include "xbase/tool/verbs.h"

namespace {

using xbase::tool::Verb;

// `main` searches this table by verb name, and `printUsage` lists the entries in this order.
constexpr Verb kVerbs[] = {
    {"info", "info TABLE [--oem]  header facts and fields as JSON", xbase::tool::info},
    {"dump", "dump TABLE [--oem]  one JSON line per record", xbase::tool::dump},
    {"create", "create TABLE --kind cdx|nsx --fields FILE [--oem]  new empty table",
     xbase::tool::create},
    {"apply",
     "apply TABLE OPS [--index FILE] [--oem] [--kind cdx|nsx] [--exclusive] [--batch N] "
     "[--durable process|power] [--wait MS]  JSON lines of operations, every N of them one "
     "transaction (power: flushed to the disk at each commit, the default): "
     "{\"op\":\"append\",\"fields\":{..}}, {\"op\":\"edit\",\"recno\":N,\"fields\":{..}}, "
     "{\"op\":\"delete\",\"recno\":N}, {\"op\":\"recall\",\"recno\":N}, {\"op\":\"pack\"}, "
     "{\"op\":\"create-tag\",\"index\":FILE,\"tag\":NAME,\"key\":EXPR}. A record, header or "
     "index lock that another writer holds (a transaction keeps its locks until it commits) is "
     "waited for up to MS milliseconds (default 5000) before the run fails",
     xbase::tool::apply},
    {"tags",
     "tags TABLE [--index FILE] [--oem] [--kind cdx|nsx]  the orders of the open index files as "
     "JSON",
     xbase::tool::tags},
    {"keys",
     "keys TABLE --tag NAME [--index FILE] [--oem] [--kind cdx|nsx]  [recno, \"key hex\"] per "
     "entry",
     xbase::tool::keys},
    {"seek",
     "seek TABLE VALUE --tag NAME [--index FILE] [--soft] [--oem] [--kind cdx|nsx]  found and "
     "record",
     xbase::tool::seek},
    {"verify",
     "verify TABLE [--index FILE] [--oem] [--kind cdx|nsx]  index trees and keys against the "
     "records",
     xbase::tool::verify},
};

void printUsage(std::ostream& out) {
    out << "usage: xbase-tool VERB ARGUMENTS\n";
    for (const Verb& v : kVerbs)
        out << "  " << v.usage << "\n";
}

// Error text is printed as a single stderr line, so embedded line breaks become spaces.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

// Reading starts at argv[2], skipping the program name and the verb. A repeated option keeps its
// last value, because the map entry is overwritten.
xbase::tool::Args parse(int argc, char** argv) {
    xbase::tool::Args args;
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        // A bare "--" or a single-dash word is kept as a positional argument.
        if (a.size() > 2 && a.substr(0, 2) == "--") {
            const std::string name(a.substr(2));
            // Only these names consume the next word as their value. Every other --name is a flag
            // with value "".
            const bool takesValue = name == "kind" || name == "fields" || name == "index" ||
                                    name == "tag" || name == "batch" || name == "durable" ||
                                    name == "wait";
            if (takesValue && i + 1 >= argc)
                throw xbase::tool::UsageError("--" + name + " needs a value");
            // The next word is taken even if it starts with "--", so "--tag --oem" sets tag to
            // "--oem".
            args.options[name] = takesValue ? argv[++i] : "";
        } else {
            args.positional.emplace_back(a);
        }
    }
    return args;
}

}  // namespace

// Exit 2 for no verb, an unknown verb or a `UsageError`; exit 1 for any other exception; exit 0 on
// success.
int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage(std::cerr);
        return 2;
    }
    const std::string_view name = argv[1];
    for (const Verb& verb : kVerbs) {
        if (name != verb.name)
            continue;
        try {
            // `parse` runs inside the try, so command-line errors are reported with this verb's
            // usage line.
            verb.run(parse(argc, argv), std::cout);
            std::cout.flush();
            return 0;
        } catch (const xbase::tool::UsageError& e) {
            std::cerr << "xbase-tool " << verb.name << ": " << oneLine(e.what()) << "\n"
                      << "usage: xbase-tool " << verb.usage << "\n";
            return 2;
        } catch (const std::exception& e) {
            std::cerr << "xbase-tool " << verb.name << ": " << oneLine(e.what()) << "\n";
            return 1;
        }
    }
    std::cerr << "xbase-tool: unknown verb '" << name << "'\n";
    printUsage(std::cerr);
    return 2;
}
