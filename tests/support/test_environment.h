#pragma once
// The environment of a test program: variables set for one test and put back after it, and the
// temporary folder pointed into a test's scratch area (by every variable the platform reads it
// from) and back to the one the test program started with.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "kvo/app/routines.h"
#include "xbase/io/process.h"

namespace kvo::test {

// Sets a variable (nullopt removes it) and puts its earlier value back when it goes.
class ScopedVariable {
  public:
    ScopedVariable(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)), before_(xbase::process::environmentVariable(name_)) {
        xbase::process::setEnvironmentVariable(name_, value);
    }
    ~ScopedVariable() { xbase::process::setEnvironmentVariable(name_, before_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    std::string name_;
    std::optional<std::string> before_;
};

// The temporary folder's variables as the test program found them, taken at the first call.
inline const std::map<std::string, std::optional<std::string>>& startingTempdir() {
    static const auto values = [] {
        std::map<std::string, std::optional<std::string>> out;
        for (const std::string& name : tempdirVariables())
            out[name] = xbase::process::environmentVariable(name);
        return out;
    }();
    return values;
}

// Points the temporary folder of this process and of the programs it starts at `folder`.
inline void redirectTempdirForTest(const std::filesystem::path& folder) {
    startingTempdir();
    redirectTempdir(folder);
}

// Gives back the temporary folder the test program started with.
inline void restoreTempdir() {
    for (const auto& [name, value] : startingTempdir())
        xbase::process::setEnvironmentVariable(name, value);
}

}  // namespace kvo::test
