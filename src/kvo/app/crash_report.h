#pragma once
// Crash reports: when the program fails in a way nothing handles (an exception that leaves every
// handler, std::terminate, a fatal signal), a short text file goes into the temporary folder:
// when, which version, what failed and the stack where the platform can give one. The user is
// told its path, so that the report can be sent to the maker. The handlers are process-wide;
// the program entry installs them once, before any window exists.

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kvo {

// Writes one report into `folder` now ("kvo-crash-<date>-<time>-<pid>.txt") and answers its
// path; an empty path when it could not be written. Not for signal handlers.
std::filesystem::path writeCrashReport(const std::filesystem::path& folder,
                                       std::string_view version, std::string_view what,
                                       std::time_t when = std::time(nullptr));

// What the exception in flight says ("std::runtime_error: text" style); for catch (...) blocks.
std::string describeCurrentException();

// Installs the terminate handler and the handlers of the fatal signals (segmentation fault, bus
// error, illegal instruction, arithmetic fault, abort). Reports go into `folder`. `tell` shows
// the user the report's path after an unhandled exception (a message box on the desktop); from
// a signal only standard error can be used safely. Every path also prints the report's path
// on standard error.
void installCrashHandlers(const std::filesystem::path& folder, std::string version,
                          std::function<void(const std::filesystem::path& report)> tell = {});

// For a failure caught at the outermost level (an exception out of an event handler): writes the
// report into the installed folder, tells the user through the installed `tell` and answers the
// path. Before installCrashHandlers, the temporary folder of the system is used.
std::filesystem::path reportUnhandledFailure(std::string_view what);

}  // namespace kvo
