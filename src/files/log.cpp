#include "files/log.h"

#include <cstring>

Log SilentLog;
Log* CurrentLog = &SilentLog;

void Log::LogError(const char* text) { throw AbortException{}; }

// Each %s takes the next text, a null one counting as empty; once the texts run out, a further %s
// is copied literally. The result excludes the terminator, so capacity - 1 can mean that text was
// cut.
std::size_t FormatText(char* destination, std::size_t capacity, const char* format,
                          const char* const* texts, std::size_t count) {
  if (capacity == 0) return 0;
  std::size_t length = 0;
  std::size_t next = 0;
  auto put = [&](char c) {
    // One byte stays reserved for the terminator: capacity 4 turns "abcdef" into "abc".
    if (length + 1 < capacity) destination[length++] = c;
  };
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && next < count) {
      for (const char* t = texts[next] ? texts[next] : ""; *t; ++t) put(*t);
      ++next;
      ++p;
    } else {
      put(*p);
    }
  }
  destination[length] = 0;
  return length;
}

namespace {

void FormatInto(char (&line)[MessageCapacity], const char* format, const char* const* texts,
                std::size_t count) {
  FormatText(line, sizeof line, format, texts, count);
}

}  // namespace

void LogMessageF(const char* format, const char* text) {
  char line[MessageCapacity];
  FormatInto(line, format, &text, 1);
  CurrentLog->LogMessage(line);
}

void LogMessageF(const char* format, std::initializer_list<const char*> texts) {
  char line[MessageCapacity];
  FormatInto(line, format, texts.begin(), texts.size());
  CurrentLog->LogMessage(line);
}

void LogErrorF(const char* format, const char* text) {
  char line[MessageCapacity];
  FormatInto(line, format, &text, 1);
  LogError(line);
}

void LogErrorF(const char* format, std::initializer_list<const char*> texts) {
  char line[MessageCapacity];
  FormatInto(line, format, texts.begin(), texts.size());
  LogError(line);
}

void LogError(const char* text) {
  CurrentLog->LogError(text);
  // A log whose LogError returned has still not made the failure a success.
  throw AbortException{};
}

void LogMessage(const char* text) { CurrentLog->LogMessage(text); }

DateFormat MakeDateFormat(int order, char separator) {
  DateFormat format;
  // A zero separator would end the prefix string after its first date field.
  if (order < 0 || order > 2 || separator == 0) return format;
  format.order = order;
  format.separator = separator;
  return format;
}

namespace {

// Writes value as exactly digits decimal digits.
char* PutDigits(char* out, int value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = char('0' + value % 10);
    value /= 10;
  }
  return out + digits;
}

}  // namespace

std::size_t FormatLogLine(char* destination, std::size_t capacity, const LocalTime& time,
                          DateFormat format, const char* text) {
  struct Field {
    int value, digits;
  };
  Field day{time.day, 2}, month{time.month, 2}, year{time.year, 4};
  // Order 1 keeps this sequence. With order 2 and '.', 5 March 2024 becomes 2024.03.05.
  Field date[3] = {day, month, year};
  if (format.order == 0) {
    date[0] = month;
    date[1] = day;
  } else if (format.order == 2) {
    date[0] = year;
    date[2] = day;
  }
  // Date 10, time 8, two double spaces and the terminator take 23 bytes.
  char prefix[24];
  char* p = prefix;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) *p++ = format.separator;
    p = PutDigits(p, date[i].value, date[i].digits);
  }
  *p++ = ' ';
  *p++ = ' ';
  p = PutDigits(p, time.hour, 2);
  *p++ = ':';
  p = PutDigits(p, time.minute, 2);
  *p++ = ':';
  p = PutDigits(p, time.second, 2);
  *p++ = ' ';
  *p++ = ' ';
  *p = 0;
  const char* parts[2] = {prefix, text};
  return FormatText(destination, capacity, "%s%s", parts, 2);
}

#include "files/setup_log.h"

bool LogFileName(const char* folder, const char* baseName, int n, Text& name) {
  char number[24] = "";
  if (n > 0) PutNumber(number, unsigned(n));
  const char* parts[3] = {folder, baseName, number};
  char joined[MessageCapacity];
  std::size_t length = FormatText(joined, sizeof joined, "%s\\%s%s.log", parts, 3);
  return length + 1 < sizeof joined && name.Set(joined);
}
