// The popup menu's rules without a window: its size from the item table, the
// row under a point and the arrow keys' walk over the entries.
#include <gtest/gtest.h>

#include "controls/popup_menu.h"

namespace {

// Every character 5 pixels wide, the tab included.
Font FixedFont() {
  Font font;
  for (auto& width : font.widths) width = 5;
  return font;
}

MenuItem Entry(const char* text, std::uint16_t command, std::uint8_t disabled = 0) {
  MenuItem item;
  item.kind = MenuEntry;
  item.text = text;
  item.command = command;
  item.disabled = disabled;
  return item;
}
MenuItem Separator() {
  MenuItem item;
  item.kind = MenuSeparator;
  return item;
}
MenuItem Other(std::uint8_t kind) {
  MenuItem item;
  item.kind = kind;
  return item;
}

TEST(PopupMenuRules, TheMenuIsAsHighAsItsRowsAndAsWideAsItsWidestText) {
  MenuItem list[] = {Entry("Alles markieren\tCtrl+A", 1745), Entry("Markierung aufheben", 1750),
                     Entry("Kopiere ausgewählten Text", 1735), Entry("Mitteilungen löschen", 1010),
                     MenuItem{}};
  MenuLayout layout = MeasureMenu(list, FixedFont());
  EXPECT_EQ(layout.count, 4);
  EXPECT_EQ(layout.height, 80);
  EXPECT_EQ(layout.width, 25 * 5 + 46);  // "Kopiere ausgewählten Text"

  MenuItem tree[] = {Entry("Verzeichnis erzeugen\tIns", 1830), Entry("Verzeichnis löschen\tDel", 1825),
                     Entry("Datei oder Verzeichnis umbenennen", 1840), Separator(),
                     Entry("Daten aktualisieren\tF5", 1815), MenuItem{}};
  layout = MeasureMenu(tree, FixedFont());
  EXPECT_EQ(layout.count, 5);
  EXPECT_EQ(layout.height, 88);

  // Short entries and a separator: the separator's minimum; records of other
  // kinds count but take no room.
  MenuItem small[] = {Entry("a", 1), Separator(), Other(7), MenuItem{}};
  layout = MeasureMenu(small, FixedFont());
  EXPECT_EQ(layout.count, 3);
  EXPECT_EQ(layout.width, 30 + 46);
  EXPECT_EQ(layout.height, 28);

  EXPECT_EQ(MeasureMenu(nullptr, FixedFont()).count, 0);
}

TEST(PopupMenuRules, APointLiesInTheRowThatCoversIt) {
  MenuItem tree[] = {Entry("a", 1), Entry("b", 2), Entry("c", 3), Separator(), Entry("d", 4),
                     MenuItem{}};
  struct Case {
    int x, y, record;
  } cases[] = {
      {10, 0, 1},  {10, 19, 1}, {10, 20, 2}, {10, 59, 3}, {10, 60, 4}, {10, 67, 4},
      {10, 68, 5}, {10, 87, 5}, {10, 88, 0},  // below the rows
      {10, -1, 0}, {-1, 10, 0}, {80, 10, 0},  // above, left and right of them
  };
  for (const Case& c : cases)
    EXPECT_EQ(MenuRecordAt(tree, 5, 80, c.x, c.y), c.record) << c.x << "," << c.y;
  EXPECT_EQ(MenuRowTop(tree, 5), 68);
}

TEST(PopupMenuRules, ArrowKeysWalkTheEntriesWithWrapAround) {
  MenuItem tree[] = {Entry("a", 1), Entry("b", 2), Entry("c", 3, 1), Separator(), Entry("d", 4),
                     MenuItem{}};
  struct Case {
    int selected;
    MenuStep step;
    int result;
  } cases[] = {
      {0, MenuStep::Down, 1}, {0, MenuStep::Up, 5},   // from none: the first or the last
      {5, MenuStep::Down, 1}, {1, MenuStep::Up, 5},   // wrapping
      {2, MenuStep::Down, 5},                         // a disabled entry and the separator skipped
      {5, MenuStep::Up, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextMenuSelection(tree, 5, c.selected, c.step), c.result)
        << c.selected << (c.step == MenuStep::Down ? " down" : " up");

  // One entry: it is taken from none and kept; nothing selectable: no change.
  MenuItem single[] = {Separator(), Entry("only", 9), MenuItem{}};
  EXPECT_EQ(NextMenuSelection(single, 2, 0, MenuStep::Down), 2);
  EXPECT_EQ(NextMenuSelection(single, 2, 0, MenuStep::Up), 2);
  EXPECT_EQ(NextMenuSelection(single, 2, 2, MenuStep::Down), 2);
  MenuItem none[] = {Separator(), Entry("off", 9, 1), MenuItem{}};
  EXPECT_EQ(NextMenuSelection(none, 2, 0, MenuStep::Down), 0);
}

}  // namespace
