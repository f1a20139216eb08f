// The text caret on the platform: inverted pixel columns on the owner's
// window and the blink timer.
#include <algorithm>

#include "base/windows_api.h"
#include "controls/text_caret.h"
#include "toolkit/view.h"

TextCaret Caret;

void StartTextCaret() {
  if (Caret.timer) return;
  Caret.timer = RegisterTimer(TimerWaitSet, MakeTimerHandler<TextCaret, &TextCaret::Blink>(&Caret));
}

namespace {

// Where the caret goes next to a boundary, relative to it: the boundary's
// own column (the first of the next character's cell), the one before it
// (the spacing of the character to the left), then one further each way.
constexpr int CaretColumns[] = {0, -1, 1, -2};

// True when a column of the window holds one colour from top to bottom (no
// ink of a glyph in it).
bool PlainColumn(HDC dc, int x, int from, int to) {
  const COLORREF first = GetPixel(dc, x, from);
  for (int y = from + 1; y < to; ++y)
    if (GetPixel(dc, x, y) != first) return false;
  return true;
}

}  // namespace

void TextCaret::Toggle() {
  ViewHost* host = owner ? owner->Host() : nullptr;
  if (!host || !host->handle || !host->surface.dc || !owner->visible || x < 0 ||
      x + 1 >= owner->width || bottom <= 0 || top >= owner->height) {
    shown = false;
    return;
  }
  DrawSurface& surface = host->surface;
  const int from = owner->y + std::max(top, 0);
  const int to = owner->y + std::min<std::int32_t>(bottom, owner->height);
  if (!shown) {
    // The caret is one inverted column, put where it covers no ink: the
    // glyphs' spacing is read from the window itself, which is what the text
    // looks like on this platform with its fonts and smoothing. Where the
    // glyphs touch, it stands just left of the boundary.
    drawnAt = owner->x + x - 1;
    for (int offset : CaretColumns) {
      const int column = x + offset;
      if (column < 0 || column >= owner->width) continue;
      if (PlainColumn(surface.dc, owner->x + column, from, to)) {
        drawnAt = owner->x + column;
        break;
      }
    }
    if (drawnAt < owner->x) drawnAt = owner->x;
  }
  shown = !shown;
  // The tick comes between paints, with whatever clip the last one left.
  const Rect kept = surface.clip;
  surface.clip = GetBounds(*owner);
  // Inverting needs no colour and undoes itself.
  int previous = SetROP2(surface.dc, R2_NOT);
  VerticalLine(surface, drawnAt, from, to);
  SetROP2(surface.dc, previous);
  surface.clip = kept;
}

void TextCaret::TakeCaret(View* view) {
  if (owner != view) {
    HideCaret();
    // A new owner shows the caret at its first placement, wherever that is.
    x = top = bottom = -1;
  }
  owner = view;
  if (timer) StartTimer(timer, CaretBlinkPeriod);
}

void TextCaret::ReleaseCaret() {
  HideCaret();
  owner = nullptr;
  shown = false;
  if (timer) StopTimer(timer);
}

void TextCaret::PlaceCaret(std::int32_t newX, std::int32_t newTop, std::int32_t newBottom) {
  if (newX == x && newTop == top && newBottom == bottom) return;
  HideCaret();
  x = newX;
  top = newTop;
  bottom = newBottom;
  Toggle();
}

void TextCaret::RedrawCaret(View* view) {
  if (view != owner || !shown) return;
  shown = false;
  Toggle();
}

void TextCaret::HideCaret() {
  if (shown) Toggle();
}

void TextCaret::Blink() {
  if (owner) Toggle();
}
