/*
 * Parses kvo-batch's arguments into one verb, its argument and the named option values, then
 * rejects combinations the verbs cannot use. Every argument must start with "--". A verb that
 * takes an argument, and each value option, consume the next argument whatever it looks like, even
 * one that starts with "--".
 */
#include "batch/options.h"

#include <set>

namespace kvo::batch {

namespace {
const std::set<std::string> kVerbs = {
    "list-companies", "show-company", "check-package", "register-lookup", "demo", "undo", "all"};
const std::set<std::string> kVerbsWithArgument = {"show-company", "register-lookup", "demo",
                                                  "undo"};
const std::set<std::string> kValueOptions = {"area",     "global-ini", "company", "zip",
                                             "location", "answers",    "log-dir"};
// Options that stand alone; value() gives "" for them.
const std::set<std::string> kFlags = {"dry-run"};
}  // namespace

// Gives "" for a flag that was given and nullopt for any name that was not, so callers test
// presence through the optional.
std::optional<std::string> Options::value(const std::string& name) const {
    const auto it = values.find(name);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0)
            throw UsageError("unexpected argument " + arg);
        const std::string name = arg.substr(2);
        if (kVerbs.count(name)) {
            // A second verb is refused even when it repeats the first.
            if (!options.verb.empty())
                throw UsageError("only one verb at a time");
            options.verb = name;
            if (kVerbsWithArgument.count(name)) {
                // A verb that needs an argument but comes last, such as a final "--demo", fails
                // here.
                if (i + 1 >= args.size())
                    throw UsageError(arg + " needs a value");
                options.verbArgument = args[++i];
            }
        } else if (kFlags.count(name)) {
            options.values[name] = "";
        } else if (kValueOptions.count(name)) {
            if (i + 1 >= args.size())
                throw UsageError(arg + " needs a value");
            // A value option given twice keeps its last value.
            options.values[name] = args[++i];
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
    // A company without another verb is the import itself.
    if (options.verb.empty() && options.value("company"))
        options.verb = "import";
    // "import" is not in kVerbs, so it is reached only through --company; "--import" is an unknown
    // option.
    if (options.verb.empty())
        throw UsageError("no verb given");
    if (options.verb == "all" && (options.value("company") || options.value("zip")))
        throw UsageError("--all takes every company's own package: no --company or --zip");
    if (options.verb == "check-package" && !options.value("company"))
        throw UsageError("--check-package needs --company FOLDER");
    // A given --dry-run has the value "", which still counts as present here.
    if (options.value("dry-run") && options.verb != "import")
        throw UsageError("--dry-run goes with the import (--company FOLDER)");
    if (options.verb == "undo" && !options.value("company"))
        throw UsageError("--undo needs --company FOLDER");
    return options;
}

}  // namespace kvo::batch
