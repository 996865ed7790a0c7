#pragma once
// What crash reports need from the platform: the stack of the running thread, and handlers for
// the failures the system itself reports (fatal signals on POSIX, unhandled structured
// exceptions on Windows). One implementation per platform (posix/, windows/); the report's
// form and the terminate handler are common (crash_report.cpp).

#include <string>
#include <string_view>

namespace kvo::crash {

// The calling thread's stack, one frame a line, each line led by two blanks.
std::string currentStack();

// Installs the handlers of the system's fatal failures. Each writes a report into `folder`
// (UTF-8) with `version` in it, prints its path on standard error and lets the process end as
// the failure would have. Both texts are copied; a later call replaces them.
void installFatalHandlers(std::string_view folder, std::string_view version);

}  // namespace kvo::crash
