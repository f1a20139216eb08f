// The setup log: every message the program reports is one time-stamped line.
//
// All code reaches the log through CurrentLog, which points to SilentLog until
// the setup log has opened its file and again after it is closed. Reporting an
// error through the log writes the line and then raises the AbortException,
// which means "the reason has been logged: unwind". The run handlers, the
// start-up and makesetup's command loop catch it and end what they were
// doing. A few places catch it on the way to clean up or to carry on without
// what failed, and never log it again: the package reader returns false, the
// skin table goes on without its skin or with its fallback picture, an
// extraction deletes the file it had begun and rethrows. The decoders' own
// failure is DecodeError (package/inflater.h), which carries no line.
#pragma once

#include <cstddef>
#include <initializer_list>

// The exception that unwinds after a logged failure. It carries no message:
// the reason has already been logged when it is thrown.
struct AbortException {};

class Log {
 public:
  virtual ~Log() = default;
  // Writes the error line, then raises the AbortException. It never returns,
  // not even on the silent log: an operation that failed must not go on as if
  // it had succeeded just because no log file is open yet.
  virtual void LogError(const char* text);
  virtual void LogMessage(const char* text) {}
  virtual void LogToFile(const char* text) {}
  virtual void WriteRaw(const char* text) {}
  virtual void ShowMessage(const char* text) {}
};

extern Log SilentLog;
extern Log* CurrentLog;

// Room for a formatted message: a fixed text and at most two paths of 512
// characters. Longer results are cut at this size, never written past it.
inline constexpr std::size_t MessageCapacity = 1200;

// Replaces "%s" placeholders by texts, in order; a "%" followed by anything
// else, and every "%s" after the texts run out, is copied unchanged. Returns
// the length written; the result is always terminated.
std::size_t FormatText(char* destination, std::size_t capacity, const char* format,
                          const char* const* texts, std::size_t count);

void LogMessageF(const char* format, const char* text);
void LogMessageF(const char* format, std::initializer_list<const char*> texts);
[[noreturn]] void LogErrorF(const char* format, const char* text);
[[noreturn]] void LogErrorF(const char* format, std::initializer_list<const char*> texts);
[[noreturn]] void LogError(const char* text);
void LogMessage(const char* text);

// ---------------------------------------------------------------------------
// Line format

// The user's short-date order: month-day-year (0), day-month-year (1) or
// year-month-day (2), and the first character of the date separator.
struct DateFormat {
  int order = 1;
  char separator = '.';
};

struct LocalTime {
  int year, month, day, hour, minute, second;
};

// The date (always ten characters), two spaces, HH:MM:SS, two spaces, text.
// Returns the length written (no line end); cut to capacity, always terminated.
std::size_t FormatLogLine(char* destination, std::size_t capacity, const LocalTime& time,
                          DateFormat format, const char* text);

// Normalises what the platform reports: an order outside 0..2 or a missing
// separator gives the fallback "." and day-month-year.
DateFormat MakeDateFormat(int order, char separator);
