// The message list as a view: attaching it to the setup window, following
// the log, painting with the edit field's white frame, the keys, the mouse,
// the caret, the clipboard and the context menu.
#include <algorithm>

#include "base/windows_api.h"
#include "controls/edit_field.h"
#include "controls/message_list.h"
#include "controls/text_caret.h"
#include "toolkit/cursor_set.h"
#include "toolkit/draw_surface.h"

namespace {

// Thickness in pixels of the frame on all four sides. The text area is the view less this margin,
// so converting between content and view pixels has to allow for it.
constexpr int Margin = 3;

constexpr Colour EnabledBack = WhiteColour;
constexpr Colour DisabledBack = BackgroundColour;
constexpr Colour FocusedSelectionText = WhiteColour;
constexpr Colour FocusedSelectionBack = BlueColour;
constexpr Colour UnfocusedSelectionText = BlackColour;
constexpr Colour UnfocusedSelectionBack = LightBlueColour;

// A press is taken 2 pixels left of and above the pointer's spot.
constexpr int PressOffset = 2;

// An image pointer may be null; that corner is then simply left unpainted.
void DrawCorner(DrawSurface& surface, const Image* image, int x, int y) {
  if (image) DrawImage(surface, x, y, *image);
}

// Mouse messages come without a refreshed key state.
bool ShiftHeldNow() { return KeyState.shift || GetKeyState(VK_SHIFT) < 0; }

}  // namespace

// --- Construction and feeding -----------------------------------------------------------

void MessageList::Create() {
  store.Init(NormalFont);
  // A null parent is what Attached() tests. While it is null, AddLine, Trim and Clear change the
  // store and stop before touching any view geometry.
  parent = nullptr;
}

View* MessageList::Attach(const DialogRecord& record, Group* dialog, MenuItemTable items) {
  InitScrollView(*this, record, dialog);
  enabled = 1;
  focusable = 1;
  caret = TextPosition{0, 1};
  selState = SelectionState::None;
  menu.Init(items, this);
  // Lines stored before the toolkit's fonts existed were measured with an
  // empty width table.
  if (store.font.handle != NormalFont.handle || store.font.lineHeight != NormalFont.lineHeight)
    store.Remeasure(NormalFont);
  // The stored lines are shown from the top; the next line scrolls to the end.
  if (store.count > 0) {
    // All stored lines are presented as newly added. The width is taken from the whole store
    // because Remeasure may just have changed it, and linesChanged makes Update compute the height
    // from the line count instead of keeping the old one.
    store.addedWidth = store.Widest();
    store.linesChanged = true;
    Update();
  }
  return &frame;
}

void MessageList::AddLine(const char* line) {
  store.Append(line);
  if (!Attached()) return;
  // The content size must include the new line before the caret scrolls to it, because scrolling
  // is limited by that size.
  Update();
  caret = TextPosition{0, store.count};
  ScrollCaretIntoView();
}

void MessageList::Trim(int keep) {
  // TrimTo stands first so that the store is trimmed even while nothing is attached. With keep =
  // 500, 999 lines stay untouched and 1000 are cut to 500.
  if (TrimTo(keep) && Attached()) Update();
}

void MessageList::Update() {
  const int lineHeight = store.LineHeight();
  // Without changed rows changedFirst is count + 1 and changedLast is 0, so the test fails and
  // nothing is repainted.
  if (store.changedFirst <= store.changedLast)
    InvalidateLines(Lines(store.changedFirst, store.changedLast));
  const std::int32_t newWidth = UpdatedContentWidth(contentWidth, store);
  // Both margins belong to the content height: 10 lines of 13 pixels give 130 + 6 = 136.
  const std::int32_t newHeight = store.linesChanged ? store.count * lineHeight + 2 * Margin
                                                    : contentHeight;
  SetContentSize(newWidth, newHeight);
  // The tracking is reset last, since the rows, the width and the height above are all worked out
  // from it.
  store.ResetChanges();
}

void MessageList::Clear() {
  store.Clear();
  store.Append("");
  caret = TextPosition{0, 1};
  selState = SelectionState::None;
  if (!Attached()) return;
  SetContentSize(0, 0);
  ScrollBy(-scrollX, -scrollY);
  InvalidateView(*this);
  PlaceCaret();
}

void MessageList::SelectAll() {
  if (!SelectAllLines()) return;
  ScrollCaretIntoView();
  InvalidateView(*this);
}

void MessageList::ClearSelection() { InvalidateLines(Unselect()); }

void MessageList::CopySelection() {
  // The size counts line breaks and the final zero: "ab" and "cd" selected on two lines take 2 + 2
  // + 2 + 1 = 7 bytes. Zero means no selection, and the clipboard then keeps what it holds.
  const std::size_t size = CopySize();
  if (size == 0) return;
  // The clipboard accepts only movable global memory. The block is filled before the clipboard is
  // opened, so a failed allocation or lock leaves the previous contents alone.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (!block) return;
  auto* target = static_cast<char*>(GlobalLock(block));
  if (!target) {
    GlobalFree(block);
    return;
  }
  WriteSelection(target);
  GlobalUnlock(block);
  // Opened for our window: a clipboard opened without one has no owner once
  // it is emptied, and the platform then refuses the data.
  ViewHost* host = Host();
  if (!OpenClipboard(host ? host->handle : nullptr)) {
    GlobalFree(block);
    return;
  }
  EmptyClipboard();
  // Once set, the block belongs to the clipboard; it is ours to free only
  // when the clipboard refused it.
  const bool taken = SetClipboardData(CF_TEXT, block) != nullptr;
  CloseClipboard();
  if (!taken) GlobalFree(block);
}

void MessageList::Done() {
  // The caret is shared between views, so it is released only if this list still holds it.
  if (Caret.owner == this) Caret.ReleaseCaret();
  if (menu.IsOpen()) menu.Close();
  store.Free();
  // Follows Free because the empty state of the tracking, changedFirst = count + 1, depends on the
  // count.
  store.ResetChanges();
  selState = SelectionState::None;
  caret = TextPosition{0, 1};
  // From here on the list only stores again: its frame is being taken apart.
  parent = nullptr;
}

// --- Rows, scrolling and the caret ---------------------------------------------------------

void MessageList::InvalidateLines(const LineSpan& span) {
  if (span.empty) return;
  // Uses the scroll position of this moment, so callers that also scroll must mind on which side
  // of the scroll they call this.
  const RowBand band = RowsOf(span.from, span.to, store.LineHeight(), scrollY, height);
  if (band.empty) return;
  InvalidateRect(Rect{x + Margin, y + band.top, x + width - Margin, y + band.bottom});
}

void MessageList::PlaceCaret() {
  if (Caret.owner != this) return;
  const int top = (caret.line - 1) * store.LineHeight() - scrollY + Margin;
  Caret.PlaceCaret(PixelX(caret) - scrollX + Margin, top, top + store.LineHeight());
}

void MessageList::ScrollCaretIntoView() {
  const ScrollTarget target = CaretTarget(scrollX, scrollY, width, height);
  // CaretTarget returns absolute positions while ScrollBy takes a distance, hence the differences.
  // PlaceCaret follows in any case, because the caret may have moved without the view scrolling.
  ScrollBy(target.x - scrollX, target.y - scrollY);
  PlaceCaret();
}

// Every change of the position goes through here, from the keys as well as
// from the bars: the caret is taken off the screen before the view moves
// under it, and put back where its text now is.
void MessageList::StoreScrollX(std::int32_t newX) {
  if (Caret.owner == this) Caret.HideCaret();
  scrollX = newX;
  PlaceCaret();
}

void MessageList::StoreScrollY(std::int32_t newY) {
  if (Caret.owner == this) Caret.HideCaret();
  scrollY = newY;
  PlaceCaret();
}

void MessageList::ScrollRequest(int code) { ScrollByLinesAndPages(code, store.LineHeight(), store.font.averageWidth); }

// --- Painting --------------------------------------------------------------------------------

void MessageList::Paint() {
  ViewHost* host = Host();
  if (!host) return;
  DrawSurface& surface = host->surface;
  const int left = x, top = y, right = x + width, bottom = y + height;

  // The frame is four corner images joined by four strips. It stays white even when the list is
  // disabled; only the text area changes its background.
  SetBackColour(surface, WhiteColour);
  DrawCorner(surface, EditCorners.leftTop, left, top);
  DrawCorner(surface, EditCorners.leftBottom, left, bottom - Margin);
  FillRect(surface, left, top + Margin, left + Margin, bottom - Margin);
  DrawCorner(surface, EditCorners.rightTop, right - Margin, top);
  DrawCorner(surface, EditCorners.rightBottom, right - Margin, bottom - Margin);
  FillRect(surface, right - Margin, top + Margin, right, bottom - Margin);
  FillRect(surface, left + Margin, top, right - Margin, top + Margin);
  FillRect(surface, left + Margin, bottom - Margin, right - Margin, bottom);

  SetSurfaceFont(surface, store.font);
  SetBackColour(surface, enabled ? EnabledBack : DisabledBack);
  const int lineHeight = store.LineHeight();
  const int areaBottom = bottom - Margin;
  int rowTop = top + Margin;
  if (lineHeight > 0) {
    // The first row may be partly scrolled out. With scrollY = 30 and 13-pixel rows, line is 30 /
    // 13 + 1 = 3 and rowTop is one pixel above the text area; PaintLine clips it. The check above
    // also prevents a division by zero.
    std::int32_t line = scrollY / lineHeight + 1;
    rowTop = top + Margin + (line - 1) * lineHeight - scrollY;
    for (; rowTop < areaBottom && line <= store.count; ++line, rowTop += lineHeight)
      PaintLine(line, rowTop);
  }
  // Fills what lies below the last line. If no row was painted, rowTop can still lie above the
  // text area, and the maximum keeps the fill off the frame.
  if (rowTop < areaBottom)
    FillRect(surface, left + Margin, std::max(rowTop, top + Margin), right - Margin, areaBottom);
  // Comes last, as the rows just painted may have covered the caret.
  if (FocusView == this) Caret.RedrawCaret(this);
}

void MessageList::PaintLine(std::int32_t line, int rowTop) {
  DrawSurface& surface = Host()->surface;
  const Rect area{x + Margin, y + Margin, x + width - Margin, y + height - Margin};
  const Colour back = enabled ? EnabledBack : DisabledBack;
  const int lineHeight = store.LineHeight();
  const char* text = store.Text(line);
  const std::int32_t length = store.Length(line);
  std::int32_t from, to;
  SelectedColumns(line, from, to);
  // Without a selection both ends become equal, so the runs before and after it still cover the
  // whole line. For a length of 10 with columns 3 to 7 selected, the runs are 0-3, 3-7 and 7-10.
  if (to < from) to = from;

  int runX = area.left - scrollX;
  auto run = [&](std::int32_t first, std::int32_t last) {
    if (last <= first) return;
    const int runWidth = TextWidth(store.font, text + first, std::size_t(last - first));
    Rect box{runX, rowTop, runX + runWidth, rowTop + lineHeight};
    // Only the box is clipped; the text still starts at runX, so a partly visible run keeps its
    // place. runX advances even for a hidden run, since the next one starts there.
    if (IntersectClip(box, area))
      TextOut(surface, runX, rowTop, text + first, std::size_t(last - first), box);
    runX += runWidth;
  };
  ::SetColours(surface, BlackColour, back);
  run(0, from);
  if (to > from) {
    if (FocusView == this)
      ::SetColours(surface, FocusedSelectionText, FocusedSelectionBack);
    else
      ::SetColours(surface, UnfocusedSelectionText, UnfocusedSelectionBack);
    run(from, to);
    ::SetColours(surface, BlackColour, back);
  }
  run(to, length);
  Rect rest{std::max<int>(runX, area.left), rowTop, area.right, rowTop + lineHeight};
  if (IntersectClip(rest, area)) FillRect(surface, rest.left, rest.top, rest.right, rest.bottom);
}

// --- Keys ---------------------------------------------------------------------------------

template <typename Move>
void MessageList::MoveCaretBy(ShiftState shift, Move move) {
  // BeginMove must see the old caret, which becomes the anchor when Shift starts a selection. Its
  // rows are invalidated before scrolling, those of EndMove afterwards, each with the scroll
  // position then in force.
  InvalidateLines(BeginMove(shift));
  move();
  ScrollCaretIntoView();
  InvalidateLines(EndMove());
}

void MessageList::KeyDown(int key) {
  const bool ctrl = KeyState.ctrl != 0;
  const ShiftState shift = ShiftOf(KeyState.shift != 0);
  const int lineHeight = store.LineHeight();
  // Whole rows in the view height: 200 pixels with 13-pixel rows move 15 lines. A font without
  // height gives 0 instead of dividing by zero.
  const int page = lineHeight > 0 ? height / lineHeight : 0;
  switch (key) {
    case VK_LEFT: return MoveCaretBy(shift, [&] { ctrl ? WordLeft() : CharLeft(); });
    case VK_RIGHT: return MoveCaretBy(shift, [&] { ctrl ? WordRight() : CharRight(); });
    case VK_UP: return MoveCaretBy(shift, [&] { LinesBy(-1); });
    case VK_DOWN: return MoveCaretBy(shift, [&] { LinesBy(1); });
    case VK_PRIOR: return MoveCaretBy(shift, [&] { LinesBy(-page); });
    case VK_NEXT: return MoveCaretBy(shift, [&] { LinesBy(page); });
    case VK_HOME: return MoveCaretBy(shift, [&] { LineStart(ctrl); });
    case VK_END: return MoveCaretBy(shift, [&] { LineEnd(ctrl); });
    case 'A':
      if (!ctrl) break;
      return SelectAll();
    case 'C':
      if (!ctrl) break;
      return CopySelection();
    case 'F':
    case 'N':
      // Ctrl+F and Ctrl+N end here and do not reach View::KeyDown; without Ctrl both letters do.
      if (ctrl) return;
      break;
    case VK_F10:
      // Shift+F10, and the application key, which arrives as Shift+F10.
      if (!KeyState.shift) break;
      return menu.ShowAt(x, y);
    default: break;
  }
  View::KeyDown(key);
}

void MessageList::Command(int code, int source) {
  switch (code) {
    case SelectAllCommand: return SelectAll();
    case UnselectCommand: return ClearSelection();
    case CopyCommand: return CopySelection();
    case ClearMessagesCommand: return Clear();
    default: return View::Command(code, source);
  }
}

// --- Mouse ----------------------------------------------------------------------------------

void MessageList::MouseDown(int px, int py) {
  InvalidateLines(BeginMove(ShiftOf(ShiftHeldNow())));
  // Subtracting the view's origin and adding the scroll position turns the pointer into a content
  // point: px = 50, x = 10 and scrollX = 20 give 60, less the offset 58.
  caret = PositionAt(px - x + scrollX - PressOffset, py - y + scrollY - PressOffset);
  ScrollCaretIntoView();
  InvalidateLines(EndMove());
}

void MessageList::MouseMove(int px, int py) {
  UseTextCursor();
  ViewHost* host = Host();
  if (!host || host->pressed != this) return;
  // A press without Shift leaves no selection, so the first drag movement sets the anchor. This
  // must precede the new hit test, while caret still holds the pressed position.
  if (selState == SelectionState::None) {
    selStart = caret;
    selState = SelectionState::Anchored;
  }
  caret = PositionAt(px - x + scrollX, py - y + scrollY);
  ScrollCaretIntoView();
  InvalidateLines(EndMove());
}

void MessageList::DoubleClick(int px, int py) {
  // The old selection's rows must be invalidated before SelectWordAtCaret replaces its ends.
  ClearSelection();
  caret = PositionAt(px - x + scrollX, py - y + scrollY);
  InvalidateLines(SelectWordAtCaret());
  ScrollCaretIntoView();
}

void MessageList::Wheel(bool up, int px, int py) {
  if (Caret.owner == this) Caret.HideCaret();
  ScrollView::Wheel(up, px, py);
  // Needed even if the wheel did not move the view, as the caret was hidden above.
  PlaceCaret();
}

void MessageList::RightUp(int px, int py) { menu.ShowAt(px, py); }

// --- Focus ----------------------------------------------------------------------------------

void MessageList::GotFocus() {
  // Ownership comes first, because PlaceCaret does nothing for a view that does not own the caret.
  Caret.TakeCaret(this);
  PlaceCaret();
  if (HasSelection()) InvalidateLines(Lines(selStart.line, selEnd.line));
}

void MessageList::LoseFocus() {
  if (Caret.owner == this) Caret.ReleaseCaret();
  // The selection is kept without focus but drawn in other colours, so its rows need repainting.
  if (HasSelection()) InvalidateLines(Lines(selStart.line, selEnd.line));
}
