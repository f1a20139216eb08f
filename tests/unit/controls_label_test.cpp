// Label rules without a window: line breaks, measuring in a font's widths,
// and the bands the lines are painted in.
#include <gtest/gtest.h>

#include <string>

#include "controls/label.h"

namespace {

// Every character 6 pixels wide, 'W' 11; line height 13.
Font TestFont() {
  Font font;
  for (auto& width : font.widths) width = 6;
  font.widths[std::uint8_t('W')] = 11;
  font.lineHeight = 13;
  return font;
}

TEST(ControlsLabelRules, LinesAndWidestLine) {
  const Font font = TestFont();
  struct Case {
    const char* text;
    int lines, widest;
  } cases[] = {
      {"", 1, 0},
      {"Hallo", 1, 30},
      {"Ja\r\nWWeiter", 2, 2 * 11 + 5 * 6},  // the wider second line
      {"Weiter\r\nJa", 2, 11 + 5 * 6},
      {"a\rbb", 2, 12},            // a CR alone is a break too
      {"a\nbb", 1, 24},            // an LF alone is a character of the line
      {"abc\r\n", 2, 18},          // a break at the end gives an empty last line
      {"a\r\n\r\nbcd", 3, 18},
      {"a\r\r\nb", 3, 6},          // CR, then CR LF
  };
  for (const Case& c : cases) {
    LabelMeasure measure = MeasureLabelText(font, c.text);
    EXPECT_EQ(measure.lines, c.lines) << c.text;
    EXPECT_EQ(measure.widest, c.widest) << c.text;
  }
  EXPECT_EQ(MeasureLabelText(font, nullptr).lines, 1);
}

TEST(ControlsLabelRules, LineSplittingSkipsTheLfOfABreak) {
  const char* text = "eins\r\nzwei\rdrei";
  std::string lines;
  for (const char* line = text; line;) {
    const char* next = nullptr;
    std::size_t length = LabelLineLength(line, &next);
    lines += std::string(line, length) + "|";
    line = next;
  }
  EXPECT_EQ(lines, "eins|zwei|drei|");
}

TEST(ControlsLabelRules, BandsCentreTheBlockAndCoverTheWholeLabel) {
  struct Case {
    int top, height, lines, index;
    int textTop, bandTop, bandBottom;
  } cases[] = {
      // Two lines of 13 in 40 pixels start 7 below the top; the first band
      // reaches up to the top, the last down to the bottom.
      {100, 40, 2, 0, 107, 100, 120},
      {100, 40, 2, 1, 120, 120, 140},
      {0, 20, 1, 0, 3, 0, 20},
      // A block that does not fit starts at the top; lines below the label
      // get an empty band there (nothing drawn), the last still ends at the bottom.
      {10, 30, 3, 0, 10, 10, 23},
      {10, 30, 3, 1, 23, 23, 36},
      {10, 30, 3, 2, 36, 36, 40},
      {0, 13, 1, 0, 0, 0, 13},
  };
  for (const Case& c : cases) {
    LabelBand band = LabelLineBand(c.top, c.height, c.lines, 13, c.index);
    SCOPED_TRACE(testing::Message() << c.top << "/" << c.height << " line " << c.index);
    EXPECT_EQ(band.top, c.textTop);
    EXPECT_EQ(band.bandTop, c.bandTop);
    EXPECT_EQ(band.bandBottom, c.bandBottom);
  }
}

}  // namespace
