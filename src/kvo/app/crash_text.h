#pragma once
// The text of a crash report as the handlers of fatal failures must build it: in fixed buffers,
// without allocating, the time stamp by arithmetic only (a signal handler may use nothing else).
// Shared by the report writer and each platform's handlers, so that every report has one form.

#include <cstddef>

namespace kvo::crash {

// A text in a fixed buffer; what does not fit is cut off.
class FixedText {
  public:
    FixedText& add(const char* text);
    FixedText& number(long long value, int width = 0);
    FixedText& hex(unsigned long long value);
    const char* c_str() const { return buffer_; }
    std::size_t size() const { return length_; }

  private:
    char buffer_[1536] = {};
    std::size_t length_ = 0;
};

// The UTC time `when` as "20260301-070809" (for a file name) or "2026-03-01 07:08:09".
void addStamp(FixedText& text, long long when, bool forFileName);

// "kvo-crash-<stamp>-<process id>.txt".
void addReportName(FixedText& text, long long when, long long processId);

// Everything of a report before its stack: title, time, version, failure, "Stack:" line.
void addReportHead(FixedText& text, long long when, const char* version, const char* failure);

// The line that tells standard error where the report went (or that none could be written).
void addToldLine(FixedText& text, const char* reportPath, bool written);

}  // namespace kvo::crash
