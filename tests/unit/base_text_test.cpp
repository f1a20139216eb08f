// The program's own number formatting against the C library's printf family,
// for the formats the program used to write with it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/text.h"

namespace {

// Runs each value through five base and width pairs, with snprintf's text as the expected result.
TEST(PutNumberTest, WritesWhatPrintfWritesForTheSameFormat) {
  const unsigned long long values[] = {0,          1,          7,          9,          10,
                                       99,         100,        1234,       65535,      4294967295ull,
                                       0xabcdefull, 1ull << 63, ULLONG_MAX, 0x0123456789abcdefull};
  for (unsigned long long value : values) {
    struct Case {
      unsigned base;
      int minDigits;
      const char* format;
    };
    // The digit count is a minimum that pads with zeros, not a limit: 7 with 2 digits gives "07",
    // while 1234 stays "1234".
    const Case cases[] = {{10, 1, "%llu"}, {10, 2, "%02llu"}, {10, 4, "%04llu"},
                          {16, 1, "%llx"}, {16, 16, "%016llx"}};
    for (const Case& c : cases) {
      char expected[64];
      std::snprintf(expected, sizeof expected, c.format, value);
      char written[64];
      // The filler keeps a stray zero byte from standing in for the terminator that PutNumber has
      // to write.
      std::memset(written, 'x', sizeof written);
      char* end = PutNumber(written, value, c.base, c.minDigits);
      EXPECT_STREQ(written, expected) << c.format << " of " << value;
      // The returned pointer must stand on the terminator, so that a caller can go on writing
      // there.
      EXPECT_EQ(end, written + std::strlen(expected)) << c.format << " of " << value;
    }
  }
}

TEST(PutNumberTest, SignedValuesWriteTheirSignAsPrintfDoes) {
  // LLONG_MIN has no positive counterpart in long long, so plain negation would overflow.
  const long long values[] = {0, 1, -1, 42, -42, INT_MIN, INT_MAX, LLONG_MIN, LLONG_MAX};
  for (long long value : values) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%lld", value);
    char written[32];
    char* end = PutSignedNumber(written, value);
    EXPECT_STREQ(written, expected);
    EXPECT_EQ(end, written + std::strlen(expected));
  }
}

}  // namespace
