// The view rules that need no window: sizing from template flags, the anchor
// table and the repaint strips of a resized view.
#include <gtest/gtest.h>

#include "toolkit/view.h"

namespace {

TEST(ToolkitViewRules, SizingFromTheFirstRecordsFlags) {
  struct Case {
    int flags;
    SizingMode sizing;
  } cases[] = {{12, SizingMode::Both},      {4, SizingMode::WidthOnly},
               {6, SizingMode::WidthOnly},  {8, SizingMode::HeightOnly},
               {9, SizingMode::HeightOnly}, {0, SizingMode::Fixed},
               {3, SizingMode::Fixed},      {13, SizingMode::Fixed}};
  for (const Case& c : cases) EXPECT_EQ(SizingFromFlags(std::uint8_t(c.flags)), c.sizing) << c.flags;
}

TEST(ToolkitViewRules, AnchorTable) {
  // The window grew by 30 x 20; left/top fixed (right/bottom edge dragged)
  // or not (left/top edge dragged).
  struct Case {
    int mode;
    bool leftFixed, topFixed;
    int shiftX, shiftY;
    bool resize;
    int resizeWidth, resizeHeight;
  } cases[] = {
      {0, true, true, 0, 0, false, 0, 0},      {0, false, false, -30, -20, false, 0, 0},
      {1, true, true, 30, 0, false, 0, 0},     {1, false, false, 0, -20, false, 0, 0},
      {2, true, true, 0, 20, false, 0, 0},     {2, false, false, -30, 0, false, 0, 0},
      {3, true, true, 30, 20, false, 0, 0},    {3, false, false, 0, 0, false, 0, 0},
      {4, true, true, 0, 0, true, 30, 0},      {4, false, false, 0, -20, true, 30, 0},
      {6, true, true, 0, 20, true, 30, 0},     {8, false, true, -30, 0, true, 0, 20},
      {9, true, true, 30, 0, true, 0, 20},     {12, false, false, 0, 0, true, 30, 20},
      {5, true, true, 0, 0, false, 0, 0},      {7, false, false, 0, 0, false, 0, 0},
      {10, true, true, 0, 0, false, 0, 0},     {15, false, false, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    AnchorStep step = AnchorAdjustment(c.mode, 30, 20, c.leftFixed, c.topFixed);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " leftFixed " << c.leftFixed);
    EXPECT_EQ(step.shiftX, c.shiftX);
    EXPECT_EQ(step.shiftY, c.shiftY);
    EXPECT_EQ(step.resize, c.resize);
    EXPECT_EQ(step.resizeWidth, c.resizeWidth);
    EXPECT_EQ(step.resizeHeight, c.resizeHeight);
  }
}

TEST(ToolkitViewRules, RepaintStripsOfAResize) {
  Rect old{10, 10, 110, 60};
  // Moved: both rectangles whole.
  EXPECT_TRUE(ChangedStrips(old, Rect{0, 10, 110, 60}, 0, 0, 0, 0).whole);
  // Grown at the right and bottom, with repaint depths 3 (bottom) and 5 (right).
  ChangeRepaint grown = ChangedStrips(old, Rect{10, 10, 130, 80}, 3, 4, 5, 6);
  ASSERT_FALSE(grown.whole);
  ASSERT_EQ(grown.count, 2);
  const Rect& bottom = grown.strips[0];
  EXPECT_EQ(bottom.left, 10);
  EXPECT_EQ(bottom.right, 130);
  EXPECT_EQ(bottom.top, 57);
  EXPECT_EQ(bottom.bottom, 80);
  const Rect& right = grown.strips[1];
  EXPECT_EQ(right.left, 105);
  EXPECT_EQ(right.right, 130);
  EXPECT_EQ(right.top, 10);
  EXPECT_EQ(right.bottom, 57);
  // Shrunk in width only: one strip from the new right edge less its depth.
  ChangeRepaint narrower = ChangedStrips(old, Rect{10, 10, 90, 60}, 3, 4, 5, 6);
  ASSERT_EQ(narrower.count, 1);
  EXPECT_EQ(narrower.strips[0].left, 84);
  EXPECT_EQ(narrower.strips[0].right, 110);
  EXPECT_EQ(narrower.strips[0].top, 10);
  EXPECT_EQ(narrower.strips[0].bottom, 60);
  // Shrunk in height only: the strip spans the full width.
  ChangeRepaint lower = ChangedStrips(old, Rect{10, 10, 110, 40}, 3, 4, 5, 6);
  ASSERT_EQ(lower.count, 1);
  EXPECT_EQ(lower.strips[0].top, 36);
  EXPECT_EQ(lower.strips[0].bottom, 60);
  EXPECT_EQ(lower.strips[0].right, 110);
  EXPECT_EQ(ChangedStrips(old, old, 0, 0, 0, 0).count, 0);
}

}  // namespace
