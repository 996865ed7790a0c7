#pragma once
// The verbs of xbase-tool. Each verb lives in its own file (verb_<name>.cpp) and is listed once
// in the table of main.cpp; adding a verb needs nothing else.

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "xbase/dbf/dbf_table.h"

namespace xbase::tool {

// The command line after the verb: positional arguments and --options (a flag has value "").
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;

    bool has(const std::string& name) const { return options.count(name) > 0; }
    // The option's value; throws UsageError when it is missing.
    const std::string& value(const std::string& name) const;
    // Positional argument i; throws UsageError when it is missing.
    const std::string& at(std::size_t i) const;
    // The same, read as a path (the command line is UTF-8 text).
    std::filesystem::path pathValue(const std::string& name) const;
    std::filesystem::path pathAt(std::size_t i) const;
};

// A wrong command line: main prints the verb's usage and exits with 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs a verb; output goes to `out`. Failures throw (xbase::Error and others); main prints one
// line and exits with 1.
using VerbFn = void (*)(const Args& args, std::ostream& out);

struct Verb {
    const char* name;
    const char* usage;
    VerbFn run;
};

// Options every verb that opens a table understands: --oem (code page 852, else 1250),
// --kind cdx|nsx (lock scheme and index kind; default from the --index file's extension, else
// from the table: SMT memo or a structural index present only as .NSX mean nsx), --exclusive,
// --wait MS (how long a lock another program holds is waited for before the verb fails: record,
// header, memo and index locks alike; 5000 unless given).
DbfOptions tableOptions(const Args& args, const std::filesystem::path& table, OpenMode mode);

void info(const Args& args, std::ostream& out);
void dump(const Args& args, std::ostream& out);
void create(const Args& args, std::ostream& out);
void apply(const Args& args, std::ostream& out);
// Index verbs (verb_tags.cpp, verb_keys.cpp, verb_seek.cpp, verb_verify.cpp).
void tags(const Args& args, std::ostream& out);
void keys(const Args& args, std::ostream& out);
void seek(const Args& args, std::ostream& out);
void verify(const Args& args, std::ostream& out);

}  // namespace xbase::tool
