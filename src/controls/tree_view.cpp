// The tree's item list and its rules, without a window.
#include <algorithm>
#include <cstdlib>

#include "controls/tree_view.h"

namespace {

// Bits 0 ... depth - 1 (all of them from 32 on).
std::uint32_t LowBits(int depth) {
  // The test comes first because shifting a 32-bit value by 32 or more is undefined. A depth of 3
  // gives binary 111.
  return depth >= TreeMaskDepths ? 0xFFFFFFFFu : (std::uint32_t(1) << depth) - 1;
}

// Adds up signed row counts but keeps the largest width, so a change that removes rows still
// reports how wide the widest of them was.
void Note(RowChange& change, std::int32_t rows, std::int32_t width) {
  change.rows += rows;
  change.widest = std::max(change.widest, width);
}

}  // namespace

TreeItemPtr MakeTreeItem(int depth, int image, TreeItemState state, const char* name) {
  auto item = std::make_unique<TreeItem>();
  // The clamp works on the int before it is narrowed: a depth of 200 becomes 127, whereas
  // narrowing first would turn it into a negative, hidden level.
  item->level = std::int8_t(std::clamp(depth, 1, TreeMaxDepth));
  item->image = std::uint8_t(image);
  item->state = state;
  // Assigning a null pointer to a std::string is undefined, so a nil name leaves the default empty
  // string.
  if (name) item->name = name;
  return item;
}

// --- Items ------------------------------------------------------------------------------

TreeItem* TreeRows::Item(std::int32_t i) const {
  if (i < 1 || i > Count()) return nullptr;
  return items[std::size_t(i - 1)].get();
}

bool TreeRows::IsVisible(std::int32_t i) const {
  const TreeItem* item = Item(i);
  return item && item->Visible();
}

// Uses Depth(), not the signed level, so a row measures the same before and after it is hidden. At
// depth 2 with a name 40 pixels wide: 30 + 21 + 40 = 91.
std::int32_t TreeRows::RowWidth(std::int32_t i) const {
  const TreeItem* item = Item(i);
  if (!item) return 0;
  return TreeIndent * item->Depth() + TreeRowExtra + TextWidth(font, item->Name());
}

std::int32_t TreeRows::WidestVisible() const {
  std::int32_t widest = 0;
  for (std::int32_t i = 1; i <= Count(); ++i)
    if (IsVisible(i)) widest = std::max(widest, RowWidth(i));
  return widest;
}

// Needed after items are added or removed: the masks are indexed like items, and a cached y counts
// the rows before its item. The default cache, item 1 at y 0, holds for every list.
void TreeRows::StructureChanged() {
  RecomputeLines();
  rowCache = RowCache{};
}

void TreeRows::ClearItems() {
  items.clear();
  lineMasks.clear();
  selected = 0;
  visibleCount = 0;
  rowCache = RowCache{};
}

RowChange TreeRows::AppendRow(TreeItemPtr item) {
  RowChange change;
  if (!item) return change;
  // Level 0 would count as hidden and has no sign bit: RecomputeLines shifts by depth - 1, which
  // must not be negative.
  if (item->level == 0) item->level = 1;
  items.push_back(std::move(item));
  if (IsVisible(Count())) {
    ++visibleCount;
    Note(change, 1, RowWidth(Count()));
  }
  StructureChanged();
  return change;
}

std::int32_t TreeRows::InsertChildRow(std::int32_t parent, TreeItemPtr item, RowChange& change) {
  // Cleared before the checks, so a refused insertion reports no rows even when the caller reuses
  // the variable.
  change = RowChange{};
  TreeItem* owner = Item(parent);
  if (!owner || !item || owner->state == TreeUnknown) return 0;
  const int depth = owner->Depth() + 1;
  if (depth > TreeMaxDepth) return 0;
  // Must precede the test for shown, so that the first child of a visible empty parent appears at
  // once.
  if (owner->state == TreeEmpty) owner->state = TreeExpanded;
  const bool shown = owner->Visible() && owner->state == TreeExpanded;
  item->level = std::int8_t(shown ? depth : -depth);
  // Item parent sits at items[parent - 1], so this offset is the slot right after it. With parent
  // 3 the child lands in items[3] and is item 4; a selection on the old item 4 moves to 5.
  items.insert(items.begin() + parent, std::move(item));
  const std::int32_t index = parent + 1;
  if (selected >= index) ++selected;
  if (shown) {
    ++visibleCount;
    Note(change, 1, RowWidth(index));
  }
  StructureChanged();
  return index;
}

RowChange TreeRows::InsertChildren(std::int32_t index, std::vector<TreeItemPtr> children) {
  RowChange change;
  TreeItem* owner = Item(index);
  if (!owner) return change;
  const int depth = owner->Depth() + 1;
  // Null entries are dropped because the walks dereference Item(j) for every index in range
  // without a check.
  children.erase(std::remove(children.begin(), children.end(), nullptr), children.end());
  // Children that would lie too deep are discarded with the vector, and the item is marked empty
  // as if none had been found.
  if (children.empty() || depth > TreeMaxDepth) {
    owner->state = TreeEmpty;
    return change;
  }
  owner->state = TreeExpanded;
  const bool shown = owner->Visible();
  const std::int32_t added = std::int32_t(children.size());
  for (TreeItemPtr& child : children) child->level = std::int8_t(shown ? depth : -depth);
  items.insert(items.begin() + index, std::make_move_iterator(children.begin()),
               std::make_move_iterator(children.end()));
  if (selected > index) selected += added;
  if (shown) {
    visibleCount += added;
    for (std::int32_t i = index + 1; i <= index + added; ++i) Note(change, 1, RowWidth(i));
  }
  StructureChanged();
  return change;
}

RowChange TreeRows::Collapse(std::int32_t index) {
  RowChange change;
  TreeItem* owner = Item(index);
  if (!owner) return change;
  const std::int32_t end = SubtreeEnd(index);
  // Descendants already hidden by a collapsed child are skipped, so change.rows counts just the
  // rows that vanish. The children keep their own states, from which Expand later restores the
  // same picture.
  for (std::int32_t i = index + 1; i < end; ++i) {
    TreeItem& item = *Item(i);
    if (!item.Visible()) continue;
    Note(change, -1, RowWidth(i));
    item.level = std::int8_t(-item.level);
  }
  // The new state is judged by the rows that went. The item must therefore be visible and
  // expanded: one already collapsed would hide nothing here and be marked empty despite its hidden
  // descendants.
  owner->state = change.rows < 0 ? TreeCollapsed : TreeEmpty;
  visibleCount += change.rows;
  // The line masks stay valid because they depend on depth, which a sign flip leaves alone; the
  // row positions do not.
  rowCache = RowCache{};
  return change;
}

RowChange TreeRows::Expand(std::int32_t index) {
  RowChange change;
  TreeItem* owner = Item(index);
  if (!owner) return change;
  const std::int32_t end = SubtreeEnd(index);
  // Below a child that is not expanded, everything stays hidden.
  int closedDepth = 0;
  // Example with descendants at depths 2 (collapsed), 3, 3, 2: the first is shown and sets
  // closedDepth to 2, both items at depth 3 are skipped, and the last, being no deeper than 2,
  // clears it and is shown.
  for (std::int32_t i = index + 1; i < end; ++i) {
    TreeItem& item = *Item(i);
    const int depth = item.Depth();
    if (closedDepth != 0 && depth > closedDepth) continue;
    closedDepth = 0;
    if (!item.Visible()) {
      item.level = std::int8_t(depth);
      Note(change, 1, RowWidth(i));
    }
    if (item.state != TreeExpanded) closedDepth = depth;
  }
  owner->state = change.rows > 0 ? TreeExpanded : TreeEmpty;
  visibleCount += change.rows;
  rowCache = RowCache{};
  return change;
}

RowChange TreeRows::RemoveSelectedRows() {
  RowChange change;
  if (!Item(selected)) return change;
  const std::int32_t end = SubtreeEnd(selected);
  for (std::int32_t i = selected; i < end; ++i)
    if (IsVisible(i)) Note(change, -1, RowWidth(i));
  // Both offsets are 0-based and the second is exclusive: selected 3 with end 6 erases items[2] to
  // items[4]. The rows had to be measured before this.
  items.erase(items.begin() + (selected - 1), items.begin() + (end - 1));
  visibleCount += change.rows;
  selected = std::min(selected, Count());
  // The last item may lie inside a collapsed folder; the selection is always
  // on a row that can be seen.
  if (selected > 0 && !IsVisible(selected)) selected = PreviousVisible(selected);
  StructureChanged();
  return change;
}

// Walks from the bottom up, with mask holding the depths that still have an item below to connect
// to. Depths 1, 2, 2, 1 give the masks 1, 3, 1, 0.
void TreeRows::RecomputeLines() {
  lineMasks.assign(items.size(), 0);
  std::uint32_t mask = 0;
  for (std::int32_t i = Count(); i >= 1; --i) {
    const int depth = Item(i)->Depth();
    // Deeper items further down belong to this item or a later one, so they are no siblings of
    // anything above and their bits are cleared.
    mask &= LowBits(depth);
    lineMasks[std::size_t(i - 1)] = mask;
    // Set after the mask is stored, so an item's own bit stands for a later sibling and not for
    // itself.
    if (depth <= TreeMaskDepths) mask |= std::uint32_t(1) << (depth - 1);
  }
}

// --- Walks ------------------------------------------------------------------------------

std::int32_t TreeRows::NextVisible(std::int32_t i) const {
  for (std::int32_t j = std::max(i, 0) + 1; j <= Count(); ++j)
    if (IsVisible(j)) return j;
  return 0;
}

std::int32_t TreeRows::PreviousVisible(std::int32_t i) const {
  for (std::int32_t j = std::min(i, Count() + 1) - 1; j >= 1; --j)
    if (IsVisible(j)) return j;
  return 0;
}

std::int32_t TreeRows::LastVisible() const { return PreviousVisible(Count() + 1); }

std::int32_t TreeRows::ParentOf(std::int32_t i) const {
  const TreeItem* item = Item(i);
  if (!item) return 0;
  const int depth = item->Depth();
  // In depth-first order the first shallower item met going backwards is the parent. Visibility
  // plays no part.
  for (std::int32_t j = i - 1; j >= 1; --j)
    if (Item(j)->Depth() < depth) return j;
  return 0;
}

std::int32_t TreeRows::SubtreeEnd(std::int32_t i) const {
  const TreeItem* item = Item(i);
  // For a missing item this makes the range from i + 1 to the end empty.
  if (!item) return i + 1;
  const int depth = item->Depth();
  std::int32_t end = i + 1;
  while (end <= Count() && Item(end)->Depth() > depth) ++end;
  return end;
}

// --- Rows -------------------------------------------------------------------------------

std::int32_t TreeRows::RowY(std::int32_t i) {
  // Count() + 1 is allowed and gives the y just below the last row, the height of all visible
  // rows.
  i = std::clamp(i, 1, Count() + 1);
  // Three known points: the start, the cache and the end.
  std::int32_t from = 1, y = 0;
  // Takes the cache when it is nearer than the start. With 100 items, the cache at 60 and i = 70,
  // the distances are 69 from the start, 10 from the cache and 31 from the end, so the cache wins.
  if (rowCache.index >= 1 && rowCache.index <= Count() + 1 &&
      std::abs(rowCache.index - i) < std::abs(from - i)) {
    from = rowCache.index;
    y = rowCache.y;
  }
  if (Count() + 1 - i < std::abs(from - i)) {
    from = Count() + 1;
    y = visibleCount * TreeRowHeight;
  }
  // Going forward adds the row being left; going back subtracts the row being stepped onto. Hidden
  // items add nothing, so a hidden item gets the y of the next visible row.
  for (; from < i; ++from)
    if (IsVisible(from)) y += TreeRowHeight;
  for (; from > i; --from)
    if (IsVisible(from - 1)) y -= TreeRowHeight;
  rowCache = RowCache{i, y};
  return y;
}

std::int32_t TreeRows::ItemAtY(std::int32_t y) {
  if (y < 0 || y >= visibleCount * TreeRowHeight) return 0;
  // Start from the cache when it lies at or above y, else from the top.
  std::int32_t i = 1, top = 0;
  if (rowCache.index >= 1 && rowCache.index <= Count() && rowCache.y <= y) {
    i = rowCache.index;
    top = rowCache.y;
  }
  // With all items visible and a start at the top, y = 40 passes the rows at 0 and 17 and stops at
  // item 3, whose row covers 34 to 50.
  for (; i <= Count(); ++i) {
    if (!IsVisible(i)) continue;
    if (y < top + TreeRowHeight) {
      rowCache = RowCache{i, top};
      return i;
    }
    top += TreeRowHeight;
  }
  return 0;
}

// --- Selection and signs -----------------------------------------------------------------

std::int32_t TreeRows::MoveTarget(TreeMove move, std::int32_t viewHeight) const {
  if (Count() == 0) return 0;
  // Without a selection every move but End starts at the first item.
  if (!IsVisible(selected) && move != TreeMove::End) return NextVisible(0);
  switch (move) {
    case TreeMove::Up: {
      const std::int32_t before = PreviousVisible(selected);
      return before ? before : selected;
    }
    case TreeMove::Down: {
      const std::int32_t after = NextVisible(selected);
      return after ? after : selected;
    }
    case TreeMove::Home: return NextVisible(0);
    case TreeMove::End: return LastVisible();
    case TreeMove::PageDown:
    case TreeMove::PageUp: {
      std::int32_t target = selected;
      // In a view 100 high the sum goes 34, 51, 68, 85 and stops before 102, so the selection
      // moves three rows. Below 51 it does not move at all.
      std::int32_t sum = 2 * TreeRowHeight;
      for (;;) {
        const std::int32_t step =
            move == TreeMove::PageDown ? NextVisible(target) : PreviousVisible(target);
        if (step == 0 || sum + TreeRowHeight > viewHeight) break;
        sum += TreeRowHeight;
        target = step;
      }
      return target;
    }
  }
  return selected;
}

bool TreeRows::InSignColumn(std::int32_t i, std::int32_t contentX) const {
  const TreeItem* item = Item(i);
  if (!item) return false;
  const std::int32_t left = (item->Depth() - 1) * TreeIndent;
  return contentX >= left && contentX < left + TreeIndent;
}

int TreeRows::SignVariant(std::int32_t i) const {
  const TreeItem* item = Item(i);
  if (!item || std::size_t(i) > lineMasks.size()) return 2;
  const int depth = item->Depth();
  // No bit is kept for such depths, and the shift below would be undefined.
  if (depth > TreeMaskDepths) return 2;
  return (lineMasks[std::size_t(i - 1)] >> (depth - 1) & 1) ? 1 : 2;
}

bool TreeRows::ConnectorAt(std::int32_t i, int column) const {
  const TreeItem* item = Item(i);
  if (!item || std::size_t(i) > lineMasks.size()) return false;
  // The item's own column, depth - 1, is excluded because SignVariant answers for it: an item at
  // depth 3 has connector columns 0 and 1.
  if (column < 0 || column >= TreeMaskDepths || column >= item->Depth() - 1) return false;
  return (lineMasks[std::size_t(i - 1)] >> column & 1) != 0;
}

std::int32_t ScrollToShowRow(std::int32_t rowY, std::int32_t scrollY, std::int32_t viewHeight) {
  if (rowY < scrollY) return rowY;
  // A row at 170 with scroll position 50 and a view 100 high ends at 187, past 150, so the result
  // is 87 and the row touches the bottom edge.
  if (rowY + TreeRowHeight > scrollY + viewHeight) return rowY + TreeRowHeight - viewHeight;
  return scrollY;
}
