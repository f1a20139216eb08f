// The rules of scroll views that need no window: the platform's rounding
// multiply-divide, limiting the position, which bars a frame shows, the
// thumb, the drag scale and the bar's hit test.
#include <gtest/gtest.h>

#include "controls/scroll_view.h"

namespace {

TEST(ScrollRules, MulDivRoundsHalvesAwayFromZeroAndRefusesADivisorOfZero) {
  struct Case {
    int a, b, c, result;
  } cases[] = {
      {5, 1, 2, 3},     {-5, 1, 2, -3},   {5, -1, 2, -3},   {5, 1, -2, -3},  {-5, -1, -2, -3},
      {7, 1, 3, 2},     {8, 1, 3, 3},     {-8, 1, 3, -3},   {0, 5, 7, 0},    {5, 7, 0, -1},
      {105, 135, 2000, 7},  // a 64-bit product: no overflow in between
      {2000000000, 3, 4, 1500000000},
      {2000000000, 2, 1, -1},  // the result does not fit
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDivRounded(c.a, c.b, c.c), c.result) << c.a << " * " << c.b << " / " << c.c;
}

TEST(ScrollRules, ThePositionStaysWithinTheContent) {
  struct Case {
    std::int64_t position, delta;
    int content, view, result;
  } cases[] = {
      {0, 50, 300, 100, 50},  {150, 100, 300, 100, 200}, {50, -80, 300, 100, 0},
      {0, 10, 80, 100, 0},  // content smaller than the view: always 0
      {120, 0, 150, 100, 50},  // a shrunk content pulls the position back
      {0, 0x7FFFFFFF, 1000, 10, 990}, {0, -0x7FFFFFFF, 1000, 10, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LimitedScroll(c.position, c.delta, c.content, c.view), c.result)
        << c.position << " + " << c.delta << " in " << c.content << " / " << c.view;
}

TEST(ScrollRules, BarsAreShownOnlyWhenTheContentDoesNotFit) {
  // A frame of 250 x 150.
  struct Case {
    int cw, ch;
    bool hadH, hadV;
    bool h, v;
    int dWidth, dHeight;
  } cases[] = {
      {300, 200, false, false, true, true, -15, -15},
      {245, 150, false, false, false, false, 0, 0},
      // The vertical bar leaves too little width for 245.
      {245, 151, false, false, true, true, -15, -15},
      {235, 151, false, false, false, true, -15, 0},
      {236, 151, false, false, true, true, -15, -15},
      {251, 100, false, false, true, false, 0, -15},
      {251, 136, false, false, true, true, -15, -15},
      {0, 0, false, false, false, false, 0, 0},
      // Bars that go give their room back; bars that stay change nothing.
      {100, 100, true, true, false, false, 15, 15},
      {300, 200, true, true, true, true, 0, 0},
      {300, 100, true, true, true, false, 15, 0},
  };
  for (const Case& c : cases) {
    FrameBars bars = LayoutBars(c.cw, c.ch, 250, 150, c.hadH, c.hadV);
    SCOPED_TRACE(testing::Message() << c.cw << " x " << c.ch);
    EXPECT_EQ(bars.horizontal, c.h);
    EXPECT_EQ(bars.vertical, c.v);
    EXPECT_EQ(bars.dWidth, c.dWidth);
    EXPECT_EQ(bars.dHeight, c.dHeight);
  }
}

TEST(ScrollRules, TheThumbShowsTheViewsShareAndPlace) {
  // A content of 10,000 in a view of 100 with a bar of 130: the 100-pixel
  // track would give a 1-pixel thumb, so it is drawn at the 20-pixel minimum.
  Thumb small = ThumbOf(130, 40, 100, 10000, 0);
  EXPECT_EQ(small.length, 20);
  EXPECT_EQ(small.position, 55);
  // At the end of the content the thumb touches the lower arrow.
  Thumb atEnd = ThumbOf(130, 40, 100, 10000, 9900);
  EXPECT_EQ(atEnd.position + atEnd.length, 40 + 130 - 15);
  // Half the content in view: half the track, placed in proportion.
  Thumb half = ThumbOf(230, 0, 100, 200, 50);
  EXPECT_EQ(half.length, 100);
  EXPECT_EQ(half.position, 15 + 50);
}

TEST(ScrollRules, DraggingMovesThePositionInProportionToThePointer) {
  // A bar of 230 over half the content: the track of 200 holds a thumb of 100,
  // so each pointer pixel is one content pixel of the 100 that can scroll.
  EXPECT_EQ(DragPosition(140, 230, 100, 200) - DragPosition(100, 230, 100, 200), 40);
  // A long content: the drag scale takes a thumb of 5 pixels (not the drawn
  // 20), so 50 pointer pixels scroll 50 * 9900 / 95.
  int moved = DragPosition(150, 130, 100, 10000) - DragPosition(100, 130, 100, 10000);
  EXPECT_NEAR(moved, 50 * 9900 / 95, 1);
  // The value itself is offset by the arrow's 15 pixels.
  EXPECT_EQ(DragPosition(0, 230, 100, 200), -15);
}

TEST(ScrollRules, HitTestOfABarFindsArrowsTrackAndThumb) {
  // Vertical bar at (100, 20), 15 x 200; thumb from 80 to 120.
  Thumb thumb{80, 40};
  struct Case {
    int px, py, part;
  } vertical[] = {
      {100, 20, ScrollLineUp},     {114, 34, ScrollLineUp},        {107, 35, ScrollPageUp},
      {107, 79, ScrollPageUp},     {107, 80, ScrollVerticalThumb}, {107, 119, ScrollVerticalThumb},
      {107, 120, ScrollPageDown},  {107, 204, ScrollPageDown},     {107, 205, ScrollLineDown},
      {107, 219, ScrollLineDown},  {107, 220, ScrollNone},         {99, 100, ScrollNone},
      {115, 100, ScrollNone},
  };
  for (const Case& c : vertical)
    EXPECT_EQ(BarPartAt(true, 100, 20, 15, 200, thumb, c.px, c.py), c.part) << c.px << "," << c.py;
  // Horizontal bar at (20, 100), 200 x 15, the same thumb along x.
  Case horizontal[] = {
      {20, 107, ScrollLineLeft},    {50, 107, ScrollPageLeft},     {80, 107, ScrollHorizontalThumb},
      {150, 107, ScrollPageRight},  {205, 107, ScrollLineRight},   {219, 114, ScrollLineRight},
      {100, 99, ScrollNone},        {100, 115, ScrollNone},
  };
  for (const Case& c : horizontal)
    EXPECT_EQ(BarPartAt(false, 20, 100, 200, 15, thumb, c.px, c.py), c.part) << c.px << "," << c.py;
}

TEST(ScrollRules, ThumbLinesDarkenAcrossTheBar) {
  EXPECT_EQ(ThumbLineColour(0), Rgb(178, 178, 231));
  EXPECT_EQ(ThumbLineColour(1), Rgb(172, 172, 225));
  EXPECT_EQ(ThumbLineColour(12), Rgb(106, 106, 159));
}

}  // namespace
