// The toolbar's layout and hit test without a window: cell positions and
// sizes in both directions, separators, the end of the table, and which cell
// a point on a boundary belongs to.
#include <gtest/gtest.h>

#include <vector>

#include "controls/tool_bar.h"
#include "images/image.h"

namespace {

// The tests set no pixels, because the layout checks below depend only on the image's width and
// height.
Image Picture(int width, int height) {
  Image image;
  CreateImage32(image, width, height);
  return image;
}

// Equal sides count as vertical, so 30 x 30 is the boundary and one more pixel of width turns the
// strip horizontal.
TEST(ToolBarRules, TheStripIsVerticalUnlessWiderThanHigh) {
  EXPECT_TRUE(IsVerticalStrip(24, 208));
  EXPECT_TRUE(IsVerticalStrip(30, 30));
  EXPECT_FALSE(IsVerticalStrip(31, 30));
}

TEST(ToolBarRules, CellsFollowEachOtherInBothDirections) {
  // The wide image has unequal sides, so a layout that took the wrong dimension for a direction
  // would give a different size.
  Image square = Picture(16, 16), wide = Picture(20, 10);
  ToolButtonTable table = {{1, "a", "a"}, {0, nullptr, nullptr, SeparatorTool},
                           {2, "b", "b", ToggleTool}, {3, nullptr, nullptr}, {0, nullptr, nullptr, EndOfTools},
                           {9, "never", "never"}};
  // The table holds plain pointers to these local images, so they must outlive every use of the
  // table.
  table[0].image = &square;
  table[2].image = &wide;
  // Record 3 has no image: only its margins.
  struct Expect {
    int position, size;
  };
  // The count takes in the separator and the record without an image, but neither the end record
  // nor what follows it.
  ASSERT_EQ(LayOutToolButtons(table, true, 8), 4);
  // A button's size is its image's height plus the margin of 8, and each position is the sum of
  // the sizes before it: 16 + 8 = 24, then 16 for the separator gives 40, then 10 + 8 = 18 gives
  // 58.
  const Expect vertical[] = {{0, 24}, {24, 16}, {40, 18}, {58, 8}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(table[i].position, vertical[i].position) << i;
    EXPECT_EQ(table[i].size, vertical[i].size) << i;
  }
  EXPECT_EQ(ToolCellsLength(table, 4), 66);
  EXPECT_EQ(table[5].size, 0);  // past the end record: untouched

  // Laying out the same table again overwrites the positions and sizes. Widths count now, so the
  // wide image takes 20 + 8 = 28, and the separator takes 8 instead of 16.
  ASSERT_EQ(LayOutToolButtons(table, false, 8), 4);
  const Expect horizontal[] = {{0, 24}, {24, 8}, {32, 28}, {60, 8}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(table[i].position, horizontal[i].position) << i;
    EXPECT_EQ(table[i].size, horizontal[i].size) << i;
  }
  Rect strip{100, 10, 300, 34};
  // Along the strip the cell starts at 100 + 32 = 132 and ends 28 further on; across it the cell
  // fills the strip's full height.
  Rect cell = ToolCell(table[2], strip, false);
  EXPECT_EQ(cell.left, 132);
  EXPECT_EQ(cell.right, 160);
  EXPECT_EQ(cell.top, 10);
  EXPECT_EQ(cell.bottom, 34);
}

TEST(ToolBarRules, AnEmptyTableAndNoTableHaveNoButtons) {
  ToolButtonTable empty = {{0, nullptr, nullptr, EndOfTools}};
  EXPECT_EQ(LayOutToolButtons(empty, true, 8), 0);
  EXPECT_EQ(ToolCellsLength(empty, 0), 0);
  EXPECT_EQ(LayOutToolButtons(nullptr, true, 8), 0);
  EXPECT_EQ(ToolButtonAt(nullptr, 0, Rect{0, 0, 24, 100}, true, 5, 5), 0);
}

TEST(ToolBarRules, ATableWithoutAnEndStopsAtTheCountLimit) {
  // No record here is an end record. A record without an image would still get its margin of 8 as
  // size, so a size of 0 at the limit's index shows that the layout stopped before it.
  std::vector<ToolButtonRecord> table(300);
  EXPECT_EQ(LayOutToolButtons(table.data(), true, 8), ToolRecordLimit);
  EXPECT_EQ(table[ToolRecordLimit].size, 0);
}

TEST(ToolBarRules, HitTestOfTheDirectoryChoosersStrip) {
  // Four 16 x 16 buttons in the strip 24 x 208 at (4, 24).
  Image picture = Picture(16, 16);
  ToolButtonTable table = {{1815, "", "refresh"}, {1830, "", "makedirbmp"}, {1825, "", "deletebmp"},
                           {1840, "", "rename"},  {0, nullptr, nullptr, EndOfTools}};
  for (int i = 0; i < 4; ++i) table[i].image = &picture;
  ASSERT_EQ(LayOutToolButtons(table, true, 8), 4);
  Rect strip{4, 24, 28, 232};
  // The index counts from 1, and 0 means no cell. Each cell is 16 + 8 = 24 long, so the four end
  // at 24 + 96 = 120, which still belongs to the last.
  struct Case {
    int x, y, index;
  } cases[] = {
      {4, 24, 1},   {27, 30, 1},  {28, 30, 0},  {3, 30, 0},  // across: the far edge is outside
      {10, 23, 0},  {10, 47, 1},  {10, 48, 1},  {10, 49, 2},  // the boundary belongs to the upper cell
      {10, 72, 2},  {10, 73, 3},  {10, 96, 3},  {10, 97, 4},
      {10, 120, 4}, {10, 121, 0}, {10, 231, 0},  // the grey below the last cell
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToolButtonAt(table, 4, strip, true, c.x, c.y), c.index) << c.x << "," << c.y;
}

TEST(ToolBarRules, HitTestOfAHorizontalStripCountsSeparators) {
  Image picture = Picture(16, 16);
  ToolButtonTable table = {{1, "", "a"}, {0, nullptr, nullptr, SeparatorTool}, {2, "", "b"},
                           {0, nullptr, nullptr, EndOfTools}};
  table[0].image = table[2].image = &picture;
  ASSERT_EQ(LayOutToolButtons(table, false, 8), 3);
  Rect strip{0, 0, 200, 24};
  // The cells end at 24, 32 and 56. A point exactly on an end belongs to the cell before it, and
  // the separator is reported as index 2 like a button.
  EXPECT_EQ(ToolButtonAt(table, 3, strip, false, 24, 10), 1);
  EXPECT_EQ(ToolButtonAt(table, 3, strip, false, 25, 10), 2);
  EXPECT_EQ(ToolButtonAt(table, 3, strip, false, 33, 10), 3);
  EXPECT_EQ(ToolButtonAt(table, 3, strip, false, 40, 24), 0);
  EXPECT_EQ(ToolButtonAt(table, 3, strip, false, 56, 0), 3);
  EXPECT_EQ(ToolButtonAt(table, 3, strip, false, 57, 0), 0);
}

}  // namespace
