// The tree view as a control: painting the rows with their signs and
// connectors, the keys, the mouse, the focus colours and the context menu.
#include <algorithm>
#include <cstring>

#include "base/windows_api.h"
#include "controls/tree_view.h"
#include "images/skin_image_table.h"
#include "toolkit/draw_surface.h"

namespace {

constexpr Colour RowText = BlackColour;
constexpr Colour RowBack = WhiteColour;
constexpr Colour FocusedSelectionText = WhiteColour;
constexpr Colour FocusedSelectionBack = BlueColour;
constexpr Colour UnfocusedSelectionText = BlackColour;
constexpr Colour UnfocusedSelectionBack = LightBlueColour;

// The name is drawn 2 pixels into its box, which ends 3 pixels after it.
constexpr int NameInset = 2;
constexpr int NameTrail = 3;

// Signs by state (expanded, collapsed, unknown, empty) and variant (1: the
// connector goes on below, 2: the last of its siblings), with the two cells
// of the indentation columns. Fetched once, with the first tree.
struct TreeImages {
  bool loaded = false;
  const Image* signs[4][2] = {};
  const Image* verticalLine = nullptr;
  const Image* nothing = nullptr;
} Signs;

void LoadTreeImages() {
  if (Signs.loaded) return;
  static const char* const names[4][2] = {
      {"minussign1", "minussign2"},
      {"plussign1", "plussign2"},
      {"unkownsign1", "unkownsign2"},
      {"emptysign1", "emptysign2"},
  };
  for (int state = 0; state < 4; ++state)
    for (int variant = 0; variant < 2; ++variant)
      Signs.signs[state][variant] = &SkinImages.GetSkinImageOnWhite(names[state][variant]);
  Signs.verticalLine = &SkinImages.GetSkinImageOnWhite("vertlinebmp");
  Signs.nothing = &SkinImages.GetSkinImageOnWhite("nothingbmp");
  Signs.loaded = true;
}

// A cell of the indentation: the image centred on white, so that a picture
// smaller than the cell leaves no stale pixels.
void DrawCell(DrawSurface& surface, const Image* image, int left, int top, int cellWidth) {
  SetBackColour(surface, RowBack);
  if (image)
    DrawImageCentred(surface, left, top, *image, TreeRowHeight, cellWidth);
  else
    FillRect(surface, left, top, left + cellWidth, top + TreeRowHeight);
}

}  // namespace

void ForgetTreeImages() { Signs = TreeImages{}; }

// --- Construction and the item list --------------------------------------------------------

View* TreeView::Create(const DialogRecord& record, Group* parent, MenuItemTable items) {
  LoadTreeImages();
  InitScrollView(*this, record, parent);
  enabled = 1;
  focusable = 1;
  ClearItems();
  font = NormalFont;
  menu.Init(items, this);
  return &frame;
}

void TreeView::SetItemImage(int index, const Image* image) {
  if (index < 1 || index > TreeImageCount || images[index - 1] == image) return;
  images[index - 1] = image;
  InvalidateView(*this);
}

void TreeView::RowsChanged(const RowChange& change) {
  std::int32_t newWidth = contentWidth;
  if (change.rows > 0)
    newWidth = std::max(contentWidth, change.widest);
  else if (change.rows < 0 && change.widest >= contentWidth)
    newWidth = WidestVisible();
  SetContentSize(newWidth, visibleCount * TreeRowHeight);
  InvalidateView(*this);
}

void TreeView::RecomputeSize() {
  SetContentSize(WidestVisible(), visibleCount * TreeRowHeight);
}

void TreeView::AppendItem(TreeItemPtr item) { RowsChanged(AppendRow(std::move(item))); }

bool TreeView::InsertChild(std::int32_t parentIndex, TreeItemPtr item) {
  RowChange change;
  const std::int32_t index = InsertChildRow(parentIndex, std::move(item), change);
  if (index == 0) return false;
  RowsChanged(change);
  if (!IsVisible(index)) return true;
  selected = index;
  // The parent first, then its new child right below it, so that both can
  // be seen.
  ScrollRowIntoView(parentIndex);
  ScrollRowIntoView(index);
  NotifySelection();
  return true;
}

void TreeView::RemoveSelected() {
  if (!SelectedItem()) return;
  RowsChanged(RemoveSelectedRows());
  NotifySelection();
}

void TreeView::Clear() {
  ClearItems();
  SetContentSize(0, 0);
  InvalidateView(*this);
}

void TreeView::Toggle() {
  TreeItem* item = SelectedItem();
  if (!item) return;
  switch (item->state) {
    case TreeExpanded:
      RowsChanged(Collapse(selected));
      break;
    case TreeCollapsed:
      RowsChanged(Expand(selected));
      ScrollRowIntoView(selected);
      break;
    case TreeUnknown: LoadChildren(selected); break;
    default: break;
  }
}

void TreeView::LoadChildren(std::int32_t index) { AddChildren(index, {}); }

void TreeView::AddChildren(std::int32_t index, std::vector<TreeItemPtr> children) {
  if (!Item(index)) return;
  const RowChange change = InsertChildren(index, std::move(children));
  if (Item(index)->state == TreeEmpty) {
    InvalidateRow(index);
    return;
  }
  RowsChanged(change);
  ScrollRowIntoView(index);
}

void TreeView::Done() {
  if (menu.IsOpen()) menu.Close();
  ClearItems();
}

// --- Selection and scrolling ----------------------------------------------------------------

void TreeView::NotifySelection() {
  if (parent) parent->Command(id, TreeSelectionChanged);
}

void TreeView::Select(std::int32_t index) {
  if (index == selected || !IsVisible(index)) return;
  InvalidateRow(selected);
  selected = index;
  InvalidateRow(selected);
  NotifySelection();
}

void TreeView::ScrollRowIntoView(std::int32_t index) {
  if (!IsVisible(index)) return;
  ScrollYBy(ScrollToShowRow(RowY(index), scrollY, height) - scrollY);
}

void TreeView::InvalidateRow(std::int32_t index) {
  if (!IsVisible(index)) return;
  const int top = y + RowY(index) - scrollY;
  Rect row{x, top, x + width, top + TreeRowHeight};
  if (IntersectClip(row, GetBounds(*this))) InvalidateRect(row);
}

// The row cache follows the top of the view, where painting starts.
void TreeView::StoreScrollY(std::int32_t newY) {
  scrollY = newY;
  ItemAtY(newY);
}

void TreeView::ScrollRequest(int code) { ScrollByLinesAndPages(code, font.lineHeight, font.averageWidth); }

// --- Painting ---------------------------------------------------------------------------------

void TreeView::Paint() {
  ViewHost* host = Host();
  if (!host) return;
  DrawSurface& surface = host->surface;
  SetSurfaceFont(surface, font);
  const int bottom = y + height;
  int rowTop = y;
  if (std::int32_t first = ItemAtY(scrollY)) {
    rowTop = y + RowY(first) - scrollY;
    for (std::int32_t i = first; i <= Count() && rowTop < bottom; ++i) {
      if (!IsVisible(i)) continue;
      PaintRow(i, rowTop);
      rowTop += TreeRowHeight;
    }
  }
  if (rowTop < bottom) {
    SetBackColour(surface, RowBack);
    FillRect(surface, x, std::max(rowTop, int(y)), x + width, bottom);
  }
}

void TreeView::PaintRow(std::int32_t index, int rowTop) {
  DrawSurface& surface = Host()->surface;
  const TreeItem& item = *Item(index);
  const int depth = item.Depth();
  const int left = x - scrollX;

  const Image* sign = Signs.signs[std::min<int>(item.state, TreeEmpty)][SignVariant(index) - 1];
  DrawCell(surface, sign, left + (depth - 1) * TreeIndent, rowTop, TreeIndent);
  for (int column = depth - 2; column >= 0; --column) {
    // Far columns lie left of the view once it is scrolled sideways.
    if (left + (column + 1) * TreeIndent <= x) break;
    DrawCell(surface, ConnectorAt(index, column) ? Signs.verticalLine : Signs.nothing,
             left + column * TreeIndent, rowTop, TreeIndent);
  }

  const Image* picture =
      item.image >= 1 && item.image <= TreeImageCount ? images[item.image - 1] : nullptr;
  const int pictureWidth = picture ? std::max(1, int(picture->Width())) : TreeImageCellWidth;
  const int pictureLeft = left + depth * TreeIndent;
  const int nameLeft = pictureLeft + pictureWidth;
  const int nameRight = nameLeft + NameInset + TextWidth(font, item.Name()) + NameTrail;
  if (index == selected && FocusView == this)
    ::SetColours(surface, FocusedSelectionText, FocusedSelectionBack);
  else if (index == selected)
    ::SetColours(surface, UnfocusedSelectionText, UnfocusedSelectionBack);
  else
    ::SetColours(surface, RowText, RowBack);
  TextInRect(surface, NameInset, item.Name(), Rect{nameLeft, rowTop, nameRight, rowTop + TreeRowHeight},
             item.name.size());
  ::SetColours(surface, RowText, RowBack);
  FillRect(surface, nameRight, rowTop, x + width, rowTop + TreeRowHeight);
  DrawCell(surface, picture, pictureLeft, rowTop, std::max(pictureWidth, TreeImageCellWidth));
}

// --- Keys --------------------------------------------------------------------------------------

void TreeView::MoveSelection(TreeMove move) {
  const std::int32_t target = MoveTarget(move, height);
  if (move == TreeMove::Home) ScrollYBy(-scrollY);
  if (move == TreeMove::End) ScrollYBy(contentHeight);
  if (target == 0 || target == selected) return;
  InvalidateRow(selected);
  selected = target;
  InvalidateRow(selected);
  ScrollRowIntoView(selected);
  NotifySelection();
}

void TreeView::KeyDown(int key) {
  if (menu.IsOpen()) {
    menu.KeyDown(key);
    return;
  }
  const bool shift = KeyState.shift != 0;
  const TreeItem* item = SelectedItem();
  switch (key) {
    case VK_UP:
      if (shift) return ScrollYBy(-TreeRowHeight);
      return MoveSelection(TreeMove::Up);
    case VK_DOWN:
      if (shift) return ScrollYBy(TreeRowHeight);
      return MoveSelection(TreeMove::Down);
    case VK_LEFT:
      if (shift) return ScrollXBy(-font.averageWidth);
      if (item && item->state == TreeExpanded) return Toggle();
      return MoveSelection(TreeMove::Up);
    case VK_RIGHT:
      if (shift) return ScrollXBy(font.averageWidth);
      if (item && (item->state == TreeCollapsed || item->state == TreeUnknown)) return Toggle();
      return MoveSelection(TreeMove::Down);
    case VK_SPACE: return Toggle();
    case VK_HOME: return MoveSelection(TreeMove::Home);
    case VK_END: return MoveSelection(TreeMove::End);
    case VK_NEXT: return MoveSelection(TreeMove::PageDown);
    case VK_PRIOR: return MoveSelection(TreeMove::PageUp);
    case VK_F10:
      // Shift+F10, and the application key, which arrives as Shift+F10.
      if (!shift || menu.count == 0) break;
      return menu.ShowAt(x, y);
    default: break;
  }
  View::KeyDown(key);
}

// --- Mouse -------------------------------------------------------------------------------------

void TreeView::MouseDown(int px, int py) {
  const std::int32_t index = ItemAtY(py - y + scrollY);
  if (index == 0) return;
  Select(index);
  if (index == selected && InSignColumn(index, px - x + scrollX)) Toggle();
}

// The second press of a double click: on the sign it is one more press (it
// toggles again, as every press there does); elsewhere on the row it opens or
// closes the item, as a double click on a name is expected to.
void TreeView::DoubleClick(int px, int py) {
  const std::int32_t index = ItemAtY(py - y + scrollY);
  if (index == 0) return;
  Select(index);
  if (index == selected) Toggle();
}

// The row under a right press is selected first, so that the context menu
// opened on its release acts on the row that was clicked.
void TreeView::RightDown(int px, int py) {
  if (const std::int32_t index = ItemAtY(py - y + scrollY)) Select(index);
}

void TreeView::RightUp(int px, int py) { menu.ShowAt(px, py); }

// --- Focus -------------------------------------------------------------------------------------

void TreeView::GotFocus() { InvalidateRow(selected); }

void TreeView::LoseFocus() { InvalidateRow(selected); }
