#pragma once
// The command line of kvo-batch: one verb (--list-companies, --show-company FOLDER, ...) and
// its options.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvo::batch {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string verb;                           // "list-companies", "show-company", ...
    std::string verbArgument;                   // --show-company FOLDER, --register-lookup TAX
    std::map<std::string, std::string> values;  // --area ROOT, --global-ini FILE, ...

    std::optional<std::string> value(const std::string& name) const;
};

// Throws UsageError for an unknown option, a missing value, or no verb.
Options parseOptions(const std::vector<std::string>& args);

}  // namespace kvo::batch
