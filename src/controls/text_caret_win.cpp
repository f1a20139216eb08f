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

void TextCaret::Toggle() {
  ViewHost* host = owner ? owner->Host() : nullptr;
  if (!host || !host->handle || !host->surface.dc || !owner->visible || x < 0 ||
      x + 1 >= owner->width || bottom <= 0 || top >= owner->height) {
    shown = false;
    return;
  }
  shown = !shown;
  DrawSurface& surface = host->surface;
  const int left = owner->x + x;
  const int from = owner->y + std::max(top, 0);
  const int to = owner->y + std::min<std::int32_t>(bottom, owner->height);
  // The tick comes between paints, with whatever clip the last one left.
  const Rect kept = surface.clip;
  surface.clip = GetBounds(*owner);
  // Inverting needs no colour and undoes itself.
  int previous = SetROP2(surface.dc, R2_NOT);
  VerticalLine(surface, left, from, to);
  VerticalLine(surface, left + 1, from, to);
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
