// The pure rules of the popup menu: its size, which row a point lies in,
// and how the arrow keys move the selection.
#include <algorithm>

#include "controls/popup_menu.h"

int MenuRowHeight(const MenuItem& item) {
  switch (item.kind) {
    case MenuEntry: return MenuEntryHeight;
    case MenuSeparator: return MenuSeparatorHeight;
    default: return 0;
  }
}

bool Selectable(const MenuItem& item) { return item.kind == MenuEntry && !item.disabled; }

MenuLayout MeasureMenu(const MenuItem* table, const Font& font) {
  MenuLayout layout;
  if (!table) return layout;
  int widest = 0;
  bool separator = false;
  for (const MenuItem* item = table; item->kind != MenuEnd; ++item) {
    ++layout.count;
    layout.height += MenuRowHeight(*item);
    if (item->kind == MenuEntry) widest = std::max(widest, TextWidth(font, item->text));
    if (item->kind == MenuSeparator) separator = true;
  }
  // A separator's line needs some room even in a menu of short entries.
  if (separator) widest = std::max(widest, 30);
  layout.width = widest + MenuTextMargin;
  return layout;
}

int MenuRowTop(const MenuItem* table, int record) {
  int top = 0;
  for (int i = 0; i + 1 < record; ++i) top += MenuRowHeight(table[i]);
  return top;
}

int MenuRecordAt(const MenuItem* table, std::uint16_t count, int innerWidth, int x, int y) {
  if (!table || x < 0 || x >= innerWidth || y < 0) return 0;
  int top = 0;
  for (int i = 0; i < count; ++i) {
    int rowHeight = MenuRowHeight(table[i]);
    if (rowHeight > 0 && y < top + rowHeight) return i + 1;
    top += rowHeight;
  }
  return 0;
}

int NextMenuSelection(const MenuItem* table, std::uint16_t count, int selected, MenuStep step) {
  if (!table || count == 0) return selected;
  // From no selection the walk starts just outside the end it moves towards,
  // so the first step reaches the first (Down) or last (Up) record.
  int start = selected >= 1 && selected <= count ? selected : (step == MenuStep::Down ? count : 1);
  int record = start;
  // count steps come back to the start, which is the last candidate: with no
  // other entry the selection stays (or, from none, the only entry is taken).
  for (int i = 0; i < count; ++i) {
    record = step == MenuStep::Down ? record % count + 1 : (record + count - 2) % count + 1;
    if (Selectable(table[record - 1])) return record;
  }
  return selected;
}
