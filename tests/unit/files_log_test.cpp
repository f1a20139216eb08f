/*
 * Checks how log text is put together and what logging an error does to its caller. Two helpers
 * wrap the formatting calls around a 200-byte stack buffer and hand back a string, so that an
 * expectation compares whole lines. The last two tests go through the current log instead: one
 * captures what is logged, the other needs the silent log to be current when it starts.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/log.h"
#include "support/capture_log.h"

namespace {

std::string Format(const char* format, std::initializer_list<const char*> texts) {
  char out[200];
  FormatText(out, sizeof out, format, texts.begin(), texts.size());
  return out;
}

// The fixed time has a one-digit day, hour, minute and second, so missing zero padding shows, and
// day 7 differs from month 12, so a swapped order shows too.
std::string Line(int order, char separator, const char* text = "Setup wurde gestartet") {
  char out[200];
  LocalTime time{2026, 12, 7, 9, 5, 4};
  FormatLogLine(out, sizeof out, time, MakeDateFormat(order, separator), text);
  return out;
}

TEST(LogFormat, PlaceholdersTakeTextsInOrder) {
  EXPECT_EQ(Format("Datei umbenannt: %s ->-> %s", {"C:\\a.txt", "b.txt"}),
            "Datei umbenannt: C:\\a.txt ->-> b.txt");
  // The one-text form replaces only the first "%s"; the second stays literal.
  EXPECT_EQ(Format("%s und %s", {"eins"}), "eins und %s");
  // A "%" before anything but "s" is copied as it is.
  EXPECT_EQ(Format("100%d %x%", {"x"}), "100%d %x%");
  // An inserted text is not scanned again: its own "%s" takes no further text.
  EXPECT_EQ(Format("%s", {"50% %s"}), "50% %s");
}

TEST(LogFormat, CutsAtCapacityAndTerminates) {
  char out[8];
  const char* text = "abcdefghij";
  // "<" and six letters make the 7 returned; the eighth byte holds the terminator.
  EXPECT_EQ(FormatText(out, sizeof out, "<%s>", &text, 1), 7u);
  EXPECT_STREQ(out, "<abcdef");
}

TEST(LogFormat, DateOrdersAndSeparators) {
  EXPECT_EQ(Line(0, '/'), "12/07/2026  09:05:04  Setup wurde gestartet");
  EXPECT_EQ(Line(1, '.'), "07.12.2026  09:05:04  Setup wurde gestartet");
  EXPECT_EQ(Line(2, '-'), "2026-12-07  09:05:04  Setup wurde gestartet");
  EXPECT_EQ(Line(1, ' '), "07 12 2026  09:05:04  Setup wurde gestartet");
  // Unreadable settings: "." and day-month-year.
  EXPECT_EQ(Line(7, '/'), "07.12.2026  09:05:04  Setup wurde gestartet");
  // Order 0 is valid, but the missing separator discards it as well.
  EXPECT_EQ(Line(0, 0), "07.12.2026  09:05:04  Setup wurde gestartet");
}

TEST(LogFormat, ErrorsNeverReturn) {
  CaptureLog capture;
  bool returned = false;
  EXPECT_THROW(
      {
        LogErrorF("Lesefehler in der Datei: %s", "C:\\x");
        returned = true;
      },
      AbortException);
  EXPECT_FALSE(returned);
  ASSERT_EQ(capture.errors.size(), 1u);
  EXPECT_EQ(capture.errors[0], "Lesefehler in der Datei: C:\\x");
}

TEST(LogFormat, SilentLogStillAborts) {
  ASSERT_EQ(CurrentLog, &SilentLog);
  EXPECT_THROW(LogError("x"), AbortException);
  LogMessage("dropped");
}

}  // namespace
