#pragma once
// What the programs ask of the running process, the same on every platform: its id, its
// environment variables as UTF-8 text, and the file of its own program. One implementation
// per platform (posix/, windows/).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace xbase::process {

// The id of this process.
long long id();

// The variable's value as UTF-8; nullopt when it is not set.
std::optional<std::string> environmentVariable(std::string_view name);

// Sets (or, with nullopt, removes) a variable of this process's environment; children started
// afterwards inherit it. Throws std::runtime_error naming the variable when the system refuses.
void setEnvironmentVariable(std::string_view name, const std::optional<std::string>& value);

// The running program's file, absolute; empty when the system cannot tell.
std::filesystem::path programFile();

}  // namespace xbase::process
