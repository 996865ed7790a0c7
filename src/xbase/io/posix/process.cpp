/*
 * Answers the process questions on POSIX systems: the id from getpid, variables through getenv,
 * setenv and unsetenv, and the program file read from the /proc/self/exe link.
 */
#include "xbase/io/process.h"

#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

namespace xbase::process {

long long id() {
    return static_cast<long long>(::getpid());
}

std::optional<std::string> environmentVariable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

void setEnvironmentVariable(std::string_view name, const std::optional<std::string>& value) {
    const std::string key(name);
    // nullopt removes the variable; a present value replaces any old one, because the third
    // argument 1 allows overwriting.
    const int rc = value ? ::setenv(key.c_str(), value->c_str(), 1) : ::unsetenv(key.c_str());
    if (rc != 0)
        throw std::runtime_error("cannot set the environment variable " + key);
}

std::filesystem::path programFile() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Any failure to read the link, such as on a system without /proc, gives the empty path.
    return ec ? std::filesystem::path() : self;
}

}  // namespace xbase::process
