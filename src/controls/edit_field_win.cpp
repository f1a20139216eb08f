// The edit field as a view: painting with its white frame and selection,
// the keys, the mouse, the caret and the clipboard.
#include <algorithm>
#include <cstring>

#include "base/windows_api.h"
#include "controls/edit_field.h"
#include "controls/text_caret.h"
#include "files/log.h"
#include "images/skin_image_table.h"
#include "toolkit/cursor_set.h"

EditCornerImages EditCorners;

namespace {

// The white frame around the text: 3 pixels at the sides, 2 above and below.
constexpr int SideMargin = 3;
constexpr int TopMargin = 2;
constexpr int CornerSize = 3;

// The mouse point is taken a little left of and above the pointer's spot,
// so that a click lands on the nearer side of a character.
constexpr int PointOffsetX = 7;
constexpr int PointOffsetY = 3;

constexpr Colour SelectionText = WhiteColour;
constexpr Colour SelectionBack = BlueColour;

void DrawCorner(DrawSurface& surface, const Image* image, int x, int y) {
  if (image) DrawImage(surface, x, y, *image);
}

}  // namespace

void LoadEditCorners() {
  EditCorners.leftTop = &SkinImages.GetSkinImage("ltedit");
  EditCorners.leftBottom = &SkinImages.GetSkinImage("lbedit");
  EditCorners.rightTop = &SkinImages.GetSkinImage("rtedit");
  EditCorners.rightBottom = &SkinImages.GetSkinImage("rbedit");
}

View* CreateEditField(const DialogRecord& record, Group* parent) {
  auto* field = new EditField;
  InitView(*field, record, parent);
  field->enabled = 1;
  field->focusable = 1;
  field->edit.Init(BoldFont, record.h);
  return field;
}

// --- Caret and repaint ------------------------------------------------------------

void EditField::PlaceCaret() {
  if (Caret.owner != this) return;
  const int top = edit.caretY - edit.scrollY + TopMargin;
  Caret.PlaceCaret(edit.caretX - edit.scrollX + SideMargin, top, top + edit.LineHeight());
}

void EditField::Finish() {
  edit.ScrollIntoView(width, height);
  PlaceCaret();
  if (edit.repaintNeeded) {
    edit.repaintNeeded = false;
    InvalidateView(*this);
  }
}

void EditField::GotFocus() {
  if (edit.HasSelection()) InvalidateView(*this);
  Caret.TakeCaret(this);
  PlaceCaret();
}

void EditField::LoseFocus() {
  if (Caret.owner == this) Caret.ReleaseCaret();
  if (edit.HasSelection()) InvalidateView(*this);
}

void EditField::Done() {
  // A field freed with its dialog must not leave the blinking caret behind
  // on a view that no longer exists.
  if (Caret.owner == this) Caret.ReleaseCaret();
  edit.Free();
}

// --- State ----------------------------------------------------------------------------

void EditField::SetText(const char* text) {
  edit.SetText(text);
  edit.repaintNeeded = false;
  PlaceCaret();
  InvalidateView(*this);
}

void EditField::SelectAll() {
  edit.SelectAll();
  edit.repaintNeeded = false;
  InvalidateView(*this);
}

void EditField::SetEditable(bool editable) {
  if (editable == !edit.readOnly && enabled) return;
  enabled = 1;
  edit.readOnly = !editable;
  InvalidateView(*this);
}

void EditField::SelectNormalColours(DrawSurface& surface) {
  if (!enabled) ::SetColours(surface, BlackColour, BackgroundColour);
  else if (edit.readOnly) ::SetColours(surface, BlackColour, LightBlueGreyColour);
  else ::SetColours(surface, BlackColour, WhiteColour);
}

// --- Painting ---------------------------------------------------------------------------

void EditField::Paint() {
  ViewHost* host = Host();
  if (!host || !edit.Text()) return;
  DrawSurface& surface = host->surface;
  const int left = x, top = y, right = x + width, bottom = y + height;

  SetBackColour(surface, WhiteColour);
  DrawCorner(surface, EditCorners.leftTop, left, top);
  DrawCorner(surface, EditCorners.leftBottom, left, bottom - CornerSize);
  FillRect(surface, left, top + CornerSize, left + SideMargin, bottom - CornerSize);
  int textRight = right - edit.reservedRight;
  if (edit.reservedRight == 0) {
    textRight = right - SideMargin;
    DrawCorner(surface, EditCorners.rightTop, textRight, top);
    DrawCorner(surface, EditCorners.rightBottom, textRight, bottom - CornerSize);
    FillRect(surface, textRight, top + CornerSize, right, bottom - CornerSize);
  }
  FillRect(surface, left + SideMargin, top, textRight, top + TopMargin);
  FillRect(surface, left + SideMargin, bottom - TopMargin, textRight, bottom);

  const Rect area{left + SideMargin, top + TopMargin, textRight, bottom - TopMargin};
  SetSurfaceFont(surface, *edit.font);
  const char* text = edit.Text();
  const std::size_t length = edit.length;
  const int lineHeight = edit.LineHeight();
  const int originX = area.left - edit.scrollX;
  // The selection is shown only while the field has the focus.
  const bool focused = FocusView == this;
  std::size_t selectionFrom = length + 1, selectionTo = length + 1;
  if (focused && edit.HasSelection()) {
    selectionFrom = edit.SelectionStart();
    selectionTo = selectionFrom + edit.SelectionLength();
  }

  int lineY = area.top - edit.scrollY;
  int runX = originX;
  std::size_t i = 0;
  while (lineY < area.bottom) {
    std::size_t lineEnd = i;
    while (lineEnd < length && !(text[lineEnd] == '\r' && lineEnd + 1 < length && text[lineEnd + 1] == '\n'))
      ++lineEnd;
    std::size_t stop = lineEnd;
    if (selectionFrom > i && selectionFrom < stop) stop = selectionFrom;
    if (selectionTo > i && selectionTo < stop) stop = selectionTo;
    const bool selected = i >= selectionFrom && i < selectionTo;
    if (selected) ::SetColours(surface, SelectionText, SelectionBack);
    else SelectNormalColours(surface);
    const int runWidth = TextWidth(*edit.font, text + i, stop - i);
    // The last run of a line paints the rest of the line: in its own colours
    // when it is not selected, else in the normal ones, so that a selection
    // is shown only under the text, as in the message list.
    const bool fillsLine = stop == lineEnd && !selected;
    Rect run{std::max(runX, int(area.left)), lineY, fillsLine ? area.right : runX + runWidth,
             lineY + lineHeight};
    if (IntersectClip(run, area)) TextOut(surface, runX, lineY, text + i, stop - i, run);
    if (stop == lineEnd && selected) {
      SelectNormalColours(surface);
      Rect rest{std::max(runX + runWidth, int(area.left)), lineY, area.right, lineY + lineHeight};
      if (IntersectClip(rest, area)) FillRect(surface, rest.left, rest.top, rest.right, rest.bottom);
    }
    runX += runWidth;
    i = stop;
    if (i == lineEnd) {
      lineY += lineHeight;
      if (i >= length) break;
      i += 2;
      runX = originX;
    }
  }
  SelectNormalColours(surface);
  FillRect(surface, area.left, std::max(lineY, int(area.top)), area.right, area.bottom);
  if (focused) Caret.RedrawCaret(this);
}

// --- Keys -------------------------------------------------------------------------------

void EditField::KeyDown(int key) {
  const ShiftState shift = ShiftOf(KeyState.shift != 0);
  const bool ctrl = KeyState.ctrl != 0;
  switch (key) {
    case VK_LEFT: edit.MoveCaret(CaretMove::Left, shift, ctrl); break;
    case VK_RIGHT: edit.MoveCaret(CaretMove::Right, shift, ctrl); break;
    case VK_HOME: edit.MoveCaret(CaretMove::Home, shift, ctrl); break;
    case VK_END: edit.MoveCaret(CaretMove::End, shift, ctrl); break;
    case VK_UP: edit.MoveCaret(CaretMove::Up, shift, ctrl); break;
    case VK_DOWN: edit.MoveCaret(CaretMove::Down, shift, ctrl); break;
    case 'A':
      if (!ctrl) return View::KeyDown(key);
      edit.SelectAll();
      break;
    case 'C':
      if (!ctrl) return View::KeyDown(key);
      Copy();
      break;
    case 'X':
      if (!ctrl) return View::KeyDown(key);
      // Only what reached the clipboard is taken out of the text.
      if (!edit.readOnly && Copy()) edit.DeleteSelection();
      break;
    case 'V':
      // Ctrl+V, or Shift+Insert, which arrives as V.
      if (!edit.readOnly) Paste();
      break;
    case VK_BACK: edit.Backspace(); break;
    case VK_DELETE: edit.DeleteForward(); break;
    case VK_RETURN:
      if (!KeyState.shift || edit.singleLine || edit.readOnly) return View::KeyDown(key);
      edit.DeleteSelection();
      edit.Insert("\r\n", 2);
      break;
    case VK_SPACE: return Char(' ');
    default: return View::KeyDown(key);
  }
  Finish();
}

void EditField::Char(char c) {
  // Control characters (Ctrl with a bracket, say) are no text.
  if (edit.readOnly || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return;
  edit.DeleteSelection();
  edit.Insert(&c, 1);
  Finish();
}

void EditField::Command(int code, int source) {
  switch (code) {
    case CopyCommand: Copy(); break;
    case SelectAllCommand: edit.SelectAll(); break;
    case UnselectCommand: edit.ClearSelection(); break;
    default: return View::Command(code, source);
  }
  Finish();
}

// --- Mouse --------------------------------------------------------------------------------

void EditField::Point(int px, int py, int& p, int& q) const {
  p = px - x + edit.scrollX - PointOffsetX;
  q = py - y + edit.scrollY - PointOffsetY;
}

void EditField::MouseDown(int px, int py) {
  UseTextCursor();
  int p, q;
  Point(px, py, p, q);
  edit.Press(p, q, ShiftOf(KeyState.shift || GetKeyState(VK_SHIFT) < 0));
  Finish();
}

void EditField::MouseMove(int px, int py) {
  UseTextCursor();
  ViewHost* host = Host();
  if (!host || host->pressed != this) return;
  int p, q;
  Point(px, py, p, q);
  edit.Drag(p, q);
  Finish();
}

void EditField::DoubleClick(int px, int py) {
  UseTextCursor();
  int p, q;
  Point(px, py, p, q);
  edit.PointToCaret(p, q);
  edit.SelectWordAtCaret();
  Finish();
}

// --- Clipboard --------------------------------------------------------------------------------

bool EditField::Copy() {
  if (!edit.HasSelection()) return false;
  const std::size_t count = edit.SelectionLength();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, count + 1);
  if (!block) return false;
  auto* target = static_cast<char*>(GlobalLock(block));
  if (!target) {
    GlobalFree(block);
    return false;
  }
  std::memcpy(target, edit.Text() + edit.SelectionStart(), count);
  target[count] = 0;
  GlobalUnlock(block);
  // Opened for our window: emptying a clipboard opened without a window
  // leaves it without an owner, and setting data then fails.
  ViewHost* host = Host();
  if (!OpenClipboard(host ? host->handle : nullptr)) {
    GlobalFree(block);
    return false;
  }
  EmptyClipboard();
  // Once set, the block belongs to the clipboard; we free it only if the
  // clipboard refused it.
  const bool taken = SetClipboardData(CF_TEXT, block) != nullptr;
  CloseClipboard();
  if (!taken) GlobalFree(block);
  return taken;
}

void EditField::Paste() {
  ViewHost* host = Host();
  if (!OpenClipboard(host ? host->handle : nullptr)) return;
  bool tooLong = false;
  // The clipboard owns its data: locked for reading only, never freed here.
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const auto* text = static_cast<const char*>(GlobalLock(data))) {
      const std::size_t size = GlobalSize(data);
      if (!edit.PasteFits(size)) {
        tooLong = true;
      } else {
        const std::size_t count = edit.PasteLength(text, size);
        edit.DeleteSelection();
        edit.Insert(text, count);
      }
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  // Told after the clipboard is free again: the notice may take a while.
  if (tooLong) CurrentLog->ShowMessage("Text ist zu lang");
}
