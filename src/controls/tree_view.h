// The tree view: a hierarchy of named items, each with a small image, shown
// as indented rows with expand and collapse signs and connector lines.
//
// The rows are one flat array in display order: every item is followed by
// its descendants, depth first. An item hidden inside a collapsed ancestor
// stays where it is with its level negated, so collapsing and expanding only
// flip signs, and painting walks consecutive entries without recursion. A
// row cache remembers one known row position, so that finding the row of an
// item (or the item of a row) counts from the nearest known point instead of
// from the start.
//
// The tree keeps exactly one selected item (none only while it is empty or
// nothing was chosen yet), moves it with the keyboard and the mouse, and
// tells its parent about every change by the command (tree id, 845). Children
// can be loaded lazily: an item in the unknown state has children that were
// never read, and expanding it calls LoadChildren, which the owner provides
// (the directory chooser reads the sub-folders there and hands them back
// through AddChildren).
//
// The rules that need no platform (insertion, expanding and collapsing,
// visibility by level, the selection moves, the walks between parents and
// children, row positions and the connector masks) are TreeRows and are
// tested natively; the view in tree_view_win.cpp paints and takes input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/popup_menu.h"
#include "controls/scroll_view.h"
#include "toolkit/dialog_record.h"
#include "toolkit/font.h"

class Image;

enum TreeItemState : std::uint8_t {
  TreeExpanded = 0,   // its children are shown
  TreeCollapsed = 1,  // it has children, hidden
  TreeUnknown = 2,    // its children have not been read yet
  TreeEmpty = 3,      // it has no children
};

// Geometry: every visible row is 17 pixels high and every level indents by
// 15; the sign of an item at level L fills the column from (L - 1) x 15, its
// image starts at L x 15.
inline constexpr int TreeRowHeight = 17;
inline constexpr int TreeIndent = 15;
// A row is 15 x L + this + the name's width wide (image, gaps around the name).
inline constexpr int TreeRowExtra = 21;
// The cell the item image is drawn in.
inline constexpr int TreeImageCellWidth = 16;
// Levels are signed 8-bit (negative while hidden); deeper items are refused.
inline constexpr int TreeMaxDepth = 127;
// The connector masks have one bit per depth; deeper items show no connector.
inline constexpr int TreeMaskDepths = 32;
// Image indices run from 1 to this.
inline constexpr int TreeImageCount = 6;
// Second value of the command that tells the parent of a new selection.
inline constexpr int TreeSelectionChanged = 845;

struct TreeItem {
  std::int8_t level = 1;  // depth, 1 at the top; -depth while hidden
  std::uint8_t image = 0;  // 1 to TreeImageCount; 0 for none
  std::uint8_t state = TreeEmpty;
  std::string name;

  int Depth() const { return level < 0 ? -level : level; }
  bool Visible() const { return level > 0; }
  const char* Name() const { return name.c_str(); }
};
using TreeItemPtr = std::unique_ptr<TreeItem>;

// A visible item; the depth is cut to 1 ... TreeMaxDepth, a nil name is empty.
TreeItemPtr MakeTreeItem(int depth, int image, TreeItemState state, const char* name);

// What a change did to the visible rows.
struct RowChange {
  std::int32_t rows = 0;    // rows that appeared (> 0) or went (< 0)
  std::int32_t widest = 0;  // the widest of those rows
};

enum class TreeMove : std::uint8_t { Up, Down, Home, End, PageUp, PageDown };

// The item list and its rules. Items are numbered from 1; index 0 is "none".
// Every structural change rebuilds the line masks and resets the row cache.
class TreeRows {
 public:
  std::vector<TreeItemPtr> items;  // item i at items[i - 1]
  // Per item: bit k set when at depth k + 1 a later sibling exists below the
  // row, so that a connector passes through column k; bit depth - 1 is the
  // item's own (it has a later sibling: the sign's connector goes on).
  std::vector<std::uint32_t> lineMasks;
  std::int32_t selected = 0;
  std::int32_t visibleCount = 0;
  // A known row position: item index and the pixel y of its row (the rows of
  // the visible items before it).
  struct RowCache {
    std::int32_t index = 1;
    std::int32_t y = 0;
  } rowCache;
  // Names are measured in this font (a copy of the tree's font record).
  Font font;

  std::int32_t Count() const { return std::int32_t(items.size()); }
  // Item i, or nil outside 1 ... Count().
  TreeItem* Item(std::int32_t i) const;
  bool IsVisible(std::int32_t i) const;
  // 15 x L + 21 + the name's width.
  std::int32_t RowWidth(std::int32_t i) const;
  std::int32_t WidestVisible() const;

  // No items, no selection.
  void ClearItems();
  // At the end; shown when its level is positive.
  RowChange AppendRow(TreeItemPtr item);
  // Inserts item as the first child of parent (directly after it), one level
  // deeper: shown when the parent is shown and expanded or empty (an empty
  // parent becomes expanded), hidden when it is collapsed, and not inserted
  // at all when its children were never read (they appear when it is
  // loaded) or when the parent is at the deepest level. Returns the new
  // index, or 0. The selection stays on the item it was on.
  std::int32_t InsertChildRow(std::int32_t parent, TreeItemPtr item, RowChange& change);
  // Puts loaded children directly after item index, in their order, one
  // level deeper: the item becomes expanded, or empty when there are none.
  // The selection stays on the item it was on.
  RowChange InsertChildren(std::int32_t index, std::vector<TreeItemPtr> children);
  // Hides the shown descendants of a visible, expanded item: it becomes
  // collapsed, or empty when it had none.
  RowChange Collapse(std::int32_t index);
  // Shows the descendants of a visible, collapsed item again, keeping those
  // of collapsed children hidden: it becomes expanded, or empty when there
  // was nothing to show.
  RowChange Expand(std::int32_t index);
  // Removes the selected item with its descendants. The selection goes to
  // the item that takes its place, or the last item when it was the last,
  // moved up to the nearest visible item when that one is hidden.
  RowChange RemoveSelectedRows();
  void RecomputeLines();

  // --- Walks ---
  // The next (previous) visible item after (before) i; 0 when there is none.
  // From 0, Next gives the first visible item.
  std::int32_t NextVisible(std::int32_t i) const;
  std::int32_t PreviousVisible(std::int32_t i) const;
  std::int32_t LastVisible() const;
  // The nearest item before i that is one level up; 0 for a top-level item.
  std::int32_t ParentOf(std::int32_t i) const;
  // One past the last descendant of i.
  std::int32_t SubtreeEnd(std::int32_t i) const;

  // --- Rows ---
  // Pixel y of item i's row: 17 x the visible items before it. Counted from
  // the nearest of the start, the row cache and the end; the cache then
  // holds i.
  std::int32_t RowY(std::int32_t i);
  // The visible item whose row holds content y, or 0 outside the rows.
  std::int32_t ItemAtY(std::int32_t y);

  // --- Selection and signs ---
  // The item a key move selects from the selection in a view viewHeight
  // high (the same item when it does not move; 0 for an empty tree). Page
  // moves add 17 pixels per visible item to 34 while the sum stays within
  // the view (or up to the last item).
  std::int32_t MoveTarget(TreeMove move, std::int32_t viewHeight) const;
  // True when content x lies in the sign column of item i.
  bool InSignColumn(std::int32_t i, std::int32_t contentX) const;
  // 1 when the item has a later sibling (its connector goes on below), else 2.
  int SignVariant(std::int32_t i) const;
  // True when a connector passes through column (0-based, left of the sign).
  bool ConnectorAt(std::int32_t i, int column) const;

 private:
  void StructureChanged();
};

// The scroll position that shows a row entirely, moving as little as
// possible: a row above the top becomes the top row, one below the bottom
// the bottom row.
std::int32_t ScrollToShowRow(std::int32_t rowY, std::int32_t scrollY, std::int32_t viewHeight);

// --- The view ---------------------------------------------------------------------

class TreeView : public ScrollView, public TreeRows {
 public:
  PopupMenu menu;
  // The item images by index 1 ... 6 (at 0 ... 5), drawn on white; set by
  // the owner and owned by the skin table.
  const Image* images[TreeImageCount] = {};

  // Builds the scroll view from the record inside parent, with an empty
  // item list and the context menu from items (nil: no menu); the first tree
  // loads the sign images. Returns the frame, which the owner puts into its
  // children in place of the tree.
  View* Create(const DialogRecord& record, Group* parent, MenuItemTable items);
  // Sets image index (1 ... 6).
  void SetItemImage(int index, const Image* image);

  // Adds an item at the end (the first level).
  void AppendItem(TreeItemPtr item);
  // Inserts item as the first child of parent: visible and selected when the
  // parent is expanded or empty, hidden when it is collapsed, not inserted
  // when its children were never read. False when it was not inserted.
  bool InsertChild(std::int32_t parent, TreeItemPtr item);
  // Removes the selected item with all its descendants.
  void RemoveSelected();
  // Frees all items; no selection.
  void Clear();
  // Expands, collapses or loads the selected item by its state.
  void Toggle();
  // Reads the children of an item whose state is unknown and hands them to
  // AddChildren. The plain tree has nothing to read: the item becomes empty.
  virtual void LoadChildren(std::int32_t index);
  // For LoadChildren: puts the children after item index (expanded), or
  // marks it empty when there are none.
  void AddChildren(std::int32_t index, std::vector<TreeItemPtr> children);
  TreeItem* SelectedItem() const { return Item(selected); }
  // The content size from the visible items.
  void RecomputeSize();
  // Selects index (repainting the old and the new row) and tells the parent;
  // nothing when it is already selected.
  void Select(std::int32_t index);
  // Scrolls just enough to show the row of item index entirely.
  void ScrollRowIntoView(std::int32_t index);
  // Repaints the row of item index, if it is shown.
  void InvalidateRow(std::int32_t index);

  void Done() override;
  void Paint() override;
  void KeyDown(int key) override;
  void MouseDown(int x, int y) override;
  void DoubleClick(int x, int y) override;
  void RightDown(int x, int y) override;
  void RightUp(int x, int y) override;
  void GotFocus() override;
  void LoseFocus() override;
  void ScrollRequest(int code) override;
  void StoreScrollY(std::int32_t y) override;

 private:
  void PaintRow(std::int32_t index, int rowTop);
  void MoveSelection(TreeMove move);
  // After rows appeared or went: the content size follows.
  void RowsChanged(const RowChange& change);
  void NotifySelection();
};

// The sign images are fetched once from the skin table; a program that
// closes the table and opens another forgets them here first.
void ForgetTreeImages();
