// Scroll bars: painting from the skin, the press, drag and release of their
// parts, and the program-wide auto-repeat of a held arrow.
#include "controls/scroll_bar.h"


#include "controls/scroll_view.h"
#include "images/skin_image_table.h"
#include "toolkit/cursor_set.h"
#include "toolkit/draw_surface.h"
#include "toolkit/message_loop.h"

namespace {

// --- Skin images ------------------------------------------------------------------

// Fetched once, when the first bar is built; the skin table owns them.
struct BarImages {
  // Set by FetchBarImages on its first run and never cleared, so later bars reuse the same
  // pointers.
  bool fetched = false;
  // [0] released, [1] pressed.
  const Image* upArrow[2] = {};
  const Image* downArrow[2] = {};
  const Image* leftArrow[2] = {};
  const Image* rightArrow[2] = {};
  const Image* verticalGrip = nullptr;
  const Image* horizontalGrip = nullptr;
  // The 3-pixel track ends.
  const Image* topBorder = nullptr;
  const Image* bottomBorder = nullptr;
  const Image* leftBorder = nullptr;
  const Image* rightBorder = nullptr;
  // [3] the thumb's 3-pixel end cap; [0] ... [2] the track end and cap
  // joined, for a thumb 0, 1 or 2 pixels from the track end.
  const Image* topCap[4] = {};
  const Image* bottomCap[4] = {};
  const Image* leftCap[4] = {};
  const Image* rightCap[4] = {};
};
// The paint methods dereference these pointers without a null check, so a bar has to go through
// InitScrollBar, which fills them, before it is painted.
BarImages Images;

// Fills one set of four pictures by building each name from the side, a fixed middle part and the
// index: side "top" with i = 2 looks up "topreiter2". The index is the gap in pixels that the
// paint methods use as the subscript, with 3 for the separate cap, so names and subscripts must
// stay in step.
void FetchCaps(const Image* (&caps)[4], const char* side) {
  for (int i = 0; i < 4; ++i) {
    FixedText<SkinNameCapacity> name;
    const char digit[2] = {char('0' + i), 0};
    name.Set(side) && name.Append("reiter") && name.Append(digit);
    caps[i] = &SkinImages.GetSkinImage(name.c_str());
  }
}

// In each arrow pair the index is the pressed state: the paint methods subscript it with a
// comparison that yields 0 or 1.
void FetchBarImages() {
  if (Images.fetched) return;
  Images.fetched = true;
  SkinImageTable& skin = SkinImages;
  Images.upArrow[0] = &skin.GetSkinImage("uparrowup");
  Images.upArrow[1] = &skin.GetSkinImage("uparrowdown");
  Images.downArrow[0] = &skin.GetSkinImage("downarrowup");
  Images.downArrow[1] = &skin.GetSkinImage("downarrowdown");
  Images.leftArrow[0] = &skin.GetSkinImage("leftarrowup");
  Images.leftArrow[1] = &skin.GetSkinImage("leftarrowdown");
  Images.rightArrow[0] = &skin.GetSkinImage("rightarrowup");
  Images.rightArrow[1] = &skin.GetSkinImage("rightarrowdown");
  Images.verticalGrip = &skin.GetSkinImage("vscrollgrip");
  Images.horizontalGrip = &skin.GetSkinImage("hscrollgrip");
  Images.topBorder = &skin.GetSkinImage("topborder");
  Images.bottomBorder = &skin.GetSkinImage("bottomborder");
  Images.leftBorder = &skin.GetSkinImage("leftborder");
  Images.rightBorder = &skin.GetSkinImage("rightborder");
  FetchCaps(Images.topCap, "top");
  FetchCaps(Images.bottomCap, "bottom");
  FetchCaps(Images.leftCap, "left");
  FetchCaps(Images.rightCap, "right");
}

// The grip image is 10 pixels long; the gap between thumb and track end at
// which the joined pictures take over is below 3 pixels.
constexpr int GripLength = 10;
// Both the length of a cap and the limit below which a gap selects a joined picture. The joined
// pictures exist for gaps 0, 1 and 2 only, so this also bounds the subscript into the cap arrays.
constexpr int CapLength = 3;
constexpr int ThumbLines = 13;
constexpr int GradientDark = 154;
constexpr int GradientLight = 255;

// --- Auto-repeat ------------------------------------------------------------------

// One held arrow at a time (there is one pointer): the first repeat comes
// after 500 ms, the following ones every 50 ms, until the bar's release.
struct ScrollRepeatState {
  // Null until RegisterScrollRepeatTimer has run; Start and Stop work on this one handle.
  SystemHandle timer = nullptr;
  ScrollView* target = nullptr;
  ScrollBar* bar = nullptr;
  int code = 0;
  // 1 from the press to the first repeat; it tells Tick to change from the long delay to the short
  // interval exactly once.
  std::uint8_t first = 0;

  // Overwrites whatever repeat was held before, since there is a single state. The target is
  // copied from the bar so that StopScrollRepeatFor can compare it without going through the bar.
  void Start(ScrollBar* pressedBar, int part) {
    bar = pressedBar;
    target = pressedBar->target;
    code = part;
    first = 1;
    StartTimer(timer, 500);
  }
  // Clearing target is what makes a late Tick harmless, and clearing bar keeps a later MouseUp
  // from stopping the timer a second time.
  void Stop() {
    StopTimer(timer);
    first = 0;
    target = nullptr;
    bar = nullptr;
  }
  void Tick();
};
ScrollRepeatState Repeat;

void ScrollRepeatState::Tick() {
  // A tick that was already due when the repeat stopped.
  if (!target) return;
  // The window lost the mouse capture without a release reaching the bar
  // (another window took it): the button is no longer held for this bar, so
  // the repeat ends here rather than scrolling on until the next click.
  ViewHost* host = bar->Host();
  if (!host || host->pressed != bar) {
    // Stop clears bar, so it is kept in a local for the MouseUp call. That call redraws the arrow
    // as released and resets pressState; its coordinates are ignored.
    ScrollBar* released = bar;
    Stop();
    released->MouseUp(0, 0);
    return;
  }
  // The request may itself end the repeat through StopScrollRepeatFor. Stop then sets first to 0,
  // so the test below does not start the timer again.
  target->ScrollRequest(code);
  if (first) {
    // Restarts the same timer with the short interval. Later ticks leave it alone, as it keeps
    // firing at that interval until Stop.
    StartTimer(timer, 50);
    first = 0;
  }
}

bool IsArrow(int part) {
  return part == ScrollLineUp || part == ScrollLineDown || part == ScrollLineLeft ||
         part == ScrollLineRight;
}

}  // namespace

void RegisterScrollRepeatTimer() {
  // A handle that is already set means the handler is registered. The handler keeps a pointer to
  // Repeat, which has static storage and so outlives every tick.
  if (Repeat.timer) return;
  Repeat.timer =
      RegisterTimer(TimerWaitSet, MakeTimerHandler<ScrollRepeatState, &ScrollRepeatState::Tick>(&Repeat));
}

void StopScrollRepeatFor(const ScrollView* view) {
  // An idle repeat has a null target; the first test keeps a null view from matching it.
  if (Repeat.target && Repeat.target == view) Repeat.Stop();
}

// --- Construction -------------------------------------------------------------------

void InitScrollBar(ScrollBar& bar, const DialogRecord& record, Group* frame, ScrollView* target,
                   BarOrientation orientation) {
  FetchBarImages();
  // Works on a copy, so the caller's record can serve for the view and for both bars. Only the
  // coordinate and size across the bar are replaced; along its length the bar keeps the record's
  // full extent.
  DialogRecord own = record;
  own.kind = EmbeddedViewKind;
  if (orientation == BarOrientation::Horizontal) {
    own.id = std::uint16_t(record.id + 1);
    own.flags = 6;
    // Puts the bar inside the record's rectangle, against its bottom edge: y = 20 and h = 200 give
    // a bar at y = 205 that ends at 220.
    own.y = std::int16_t(record.y + record.h - ScrollBarSize);
    own.h = ScrollBarSize;
  } else {
    own.id = std::uint16_t(record.id + 2);
    own.flags = 9;
    own.x = std::int16_t(record.x + record.w - ScrollBarSize);
    own.w = ScrollBarSize;
  }
  InitView(bar, own, frame);
  bar.target = target;
  // Set after InitView, so these values hold whatever the record asked for.
  bar.visible = 0;
  bar.enabled = 1;
  bar.focusable = 0;
  bar.pressState = 0;
  bar.needed = 0;
  bar.dragOffset = 0;
}

// --- Geometry -----------------------------------------------------------------------

void ScrollBar::Along(int& position, int& viewSize, int& contentSize) const {
  // The one place where the axis is chosen for scroll values; painting, hit test and dragging all
  // read them here. The target must be set, as it is not checked.
  if (Vertical()) {
    position = target->scrollY;
    viewSize = target->height;
    contentSize = target->contentHeight;
  } else {
    position = target->scrollX;
    viewSize = target->width;
    contentSize = target->contentWidth;
  }
}

int ScrollBar::PartAt(int px, int py) const {
  int position, viewSize, contentSize;
  Along(position, viewSize, contentSize);
  // The thumb is computed afresh from the target on each call, with the same rule as in painting,
  // so the hit test agrees with a bar painted for the current position.
  Thumb thumb = ThumbOf(BarLength(), BarStart(), viewSize, contentSize, position);
  return BarPartAt(Vertical(), x, y, width, height, thumb, px, py);
}

void ScrollBar::InvalidateTrack() {
  if (!visible) return;
  if (Vertical())
    InvalidateRect(Rect{x, y + ScrollBarSize, x + width, y + height - ScrollBarSize});
  else
    InvalidateRect(Rect{x + ScrollBarSize, y, x + width - ScrollBarSize, y + height});
}

// The rectangle covers the whole 15-pixel end, including the grey strips beside the arrow image.
// Parts other than arrows repaint nothing.
void ScrollBar::InvalidateArrow(int part) {
  int right = x + width, bottom = y + height;
  switch (part) {
    case ScrollLineUp: InvalidateRect(Rect{x, y, right, y + ScrollBarSize}); break;
    case ScrollLineDown: InvalidateRect(Rect{x, bottom - ScrollBarSize, right, bottom}); break;
    case ScrollLineLeft: InvalidateRect(Rect{x, y, x + ScrollBarSize, bottom}); break;
    case ScrollLineRight: InvalidateRect(Rect{right - ScrollBarSize, y, right, bottom}); break;
    default: break;
  }
}

// --- Painting -----------------------------------------------------------------------

namespace {

// The thumb body, one line at a time across the bar's 13 image pixels,
// darker away from the content.
void FillThumbBody(DrawSurface& surface, bool vertical, int left, int top, int right, int bottom) {
  if (left >= right || top >= bottom) return;
  // The surface's background colour is what FillRect paints with, so it is saved here and put back
  // after the last line.
  Colour kept = surface.backColour;
  for (int i = 0; i < ThumbLines; ++i) {
    SetBackColour(surface, ThumbLineColour(i));
    if (vertical)
      FillRect(surface, left + i, top, left + i + 1, bottom);
    else
      FillRect(surface, left, top + i, right, top + i + 1);
  }
  SetBackColour(surface, kept);
}

}  // namespace

void ScrollBar::Paint() {
  if (Vertical())
    PaintVertical();
  else
    PaintHorizontal();
}

void ScrollBar::PaintVertical() {
  DrawSurface& surface = Host()->surface;
  int position, viewSize, contentSize;
  Along(position, viewSize, contentSize);
  // With a bar of 130 pixels at y = 0, a view of 100, content of 500 and position 0, the track is
  // 100 long and the thumb covers 15 to 35. The upper gap is then 0 and the lower one 80.
  Thumb thumb = ThumbOf(height, y, viewSize, contentSize, position);
  const int right = x + width, bottom = y + height, left = x + 2;
  const int pos = thumb.position, end = thumb.position + thumb.length;

  SetBackColour(surface, BackgroundColour);
  FillRect(surface, x, y, x + 2, bottom);
  FillRect(surface, left, y + 13, right, y + ScrollBarSize);
  FillRect(surface, left, bottom - ScrollBarSize, right, bottom - 13);

  // Upper track end: joined to the thumb's cap when the thumb is close to it.
  int gap = pos - (y + ScrollBarSize);
  // A joined picture holds both the track end and the cap, so it is drawn from the start of the
  // track. The lower bound keeps a negative gap from being used as a subscript.
  if (gap >= 0 && gap < CapLength) {
    DrawImage(surface, left, y + ScrollBarSize, *Images.topCap[gap]);
  } else {
    DrawImage(surface, left, y + ScrollBarSize, *Images.topBorder);
    GreyGradientHorizontal(surface, Rect{left, y + ScrollBarSize + CapLength, right, pos},
                           GradientDark, GradientLight);
    DrawImage(surface, left, pos, *Images.topCap[3]);
  }

  // 16 is the two 3-pixel caps plus the 10-pixel grip; half of what remains goes above the grip. A
  // thumb of 20 has 4 left, so the grip starts at pos + 5. With an odd remainder the extra pixel
  // goes below. ThumbOf never returns less than 20, so the remainder is not negative.
  int mid = pos + CapLength + (thumb.length - 16) / 2;
  FillThumbBody(surface, true, left, pos + CapLength, right, mid);
  DrawImage(surface, left, mid, *Images.verticalGrip);
  FillThumbBody(surface, true, left, mid + GripLength, right, end - CapLength);

  // Mirrors the upper end, but here the joined picture begins with the cap, so it is drawn from
  // end - CapLength and not from the track's end.
  int gapBelow = (bottom - ScrollBarSize) - end;
  if (gapBelow >= 0 && gapBelow < CapLength) {
    DrawImage(surface, left, end - CapLength, *Images.bottomCap[gapBelow]);
  } else {
    DrawImage(surface, left, end - CapLength, *Images.bottomCap[3]);
    GreyGradientHorizontal(surface, Rect{left, end, right, bottom - ScrollBarSize - CapLength},
                           GradientDark, GradientLight);
    DrawImage(surface, left, bottom - ScrollBarSize - CapLength, *Images.bottomBorder);
  }

  // The comparison is true only for this arrow's code with the low bit set. An arrow held with the
  // pointer off it has that bit cleared and is drawn released.
  DrawImage(surface, left, y, *Images.upArrow[pressState == (ScrollLineUp << 4 | 1)]);
  DrawImage(surface, left, bottom - 13, *Images.downArrow[pressState == (ScrollLineDown << 4 | 1)]);
}

// The same steps as PaintVertical with the axes exchanged, so a change to the layout of one has to
// be made in the other.
void ScrollBar::PaintHorizontal() {
  DrawSurface& surface = Host()->surface;
  int position, viewSize, contentSize;
  Along(position, viewSize, contentSize);
  Thumb thumb = ThumbOf(width, x, viewSize, contentSize, position);
  const int right = x + width, bottom = y + height, top = y + 2;
  const int pos = thumb.position, end = thumb.position + thumb.length;

  SetBackColour(surface, BackgroundColour);
  FillRect(surface, x, y, right, y + 2);
  FillRect(surface, x + 13, top, x + ScrollBarSize, bottom);
  FillRect(surface, right - ScrollBarSize, top, right - 13, bottom);

  int gap = pos - (x + ScrollBarSize);
  if (gap >= 0 && gap < CapLength) {
    DrawImage(surface, x + ScrollBarSize, top, *Images.leftCap[gap]);
  } else {
    DrawImage(surface, x + ScrollBarSize, top, *Images.leftBorder);
    GreyGradientVertical(surface, Rect{x + ScrollBarSize + CapLength, top, pos, bottom},
                         GradientDark, GradientLight);
    DrawImage(surface, pos, top, *Images.leftCap[3]);
  }

  int mid = pos + CapLength + (thumb.length - 16) / 2;
  FillThumbBody(surface, false, pos + CapLength, top, mid, bottom);
  DrawImage(surface, mid, top, *Images.horizontalGrip);
  FillThumbBody(surface, false, mid + GripLength, top, end - CapLength, bottom);

  // Measured from the thumb's end to the right arrow end; below 3 pixels one picture covers cap
  // and track end together.
  int gapRight = (right - ScrollBarSize) - end;
  if (gapRight >= 0 && gapRight < CapLength) {
    DrawImage(surface, end - CapLength, top, *Images.rightCap[gapRight]);
  } else {
    DrawImage(surface, end - CapLength, top, *Images.rightCap[3]);
    GreyGradientVertical(surface, Rect{end, top, right - ScrollBarSize - CapLength, bottom},
                         GradientDark, GradientLight);
    DrawImage(surface, right - ScrollBarSize - CapLength, top, *Images.rightBorder);
  }

  DrawImage(surface, x, top, *Images.leftArrow[pressState == (ScrollLineLeft << 4 | 1)]);
  DrawImage(surface, right - 13, top, *Images.rightArrow[pressState == (ScrollLineRight << 4 | 1)]);
}

// --- Input --------------------------------------------------------------------------

void ScrollBar::MouseDown(int px, int py) {
  int part = PartAt(px, py);
  if (IsArrow(part)) {
    // The part goes into the high four bits: the down arrow, code 5, gives 0x51. The largest code,
    // 10, gives 0xA1 and still fits the byte.
    pressState = std::uint8_t(part << 4 | 1);
    InvalidateArrow(part);
    // The repeat is running before the first scroll is requested, so a request that leads to
    // StopScrollRepeatFor can still end it.
    Repeat.Start(this, part);
    target->ScrollRequest(part);
  } else if (part == ScrollVerticalThumb || part == ScrollHorizontalThumb) {
    pressState = std::uint8_t(part << 4);
    int position, viewSize, contentSize;
    Along(position, viewSize, contentSize);
    int p = Vertical() ? py : px;
    // With a bar of 130, a view of 100 and content of 500, each pointer pixel stands for 5 content
    // pixels. A press at 40 with position 0 gives 0 - 185 = -185; moving to 50 then gives 235 -
    // 185 = 50.
    dragOffset = position - DragPosition(p, BarLength(), viewSize, contentSize);
  } else {
    // pressState is not set for the track, so moving the pointer afterwards neither drags nor
    // repeats.
    target->ScrollRequest(part);
  }
}

void ScrollBar::MouseMove(int px, int py) {
  UsePointerCursor();
  ViewHost* host = Host();
  // Only the bar that holds the press reacts further; plain hovering ends here, after the cursor
  // has been set.
  if (!host || host->pressed != this || pressState == 0) return;
  int part = pressState >> 4;
  if (IsArrow(part)) {
    bool onArrow = PartAt(px, py) == part;
    // Repaints only when the pointer crosses the arrow's edge. Just the look changes: the repeat
    // goes on while the button is held, because Tick does not read pressState.
    if (onArrow != bool(pressState & 1)) {
      pressState = std::uint8_t(part << 4 | (onArrow ? 1 : 0));
      InvalidateArrow(part);
    }
    return;
  }
  int position, viewSize, contentSize;
  Along(position, viewSize, contentSize);
  // Worked out from the pointer and the offset of the press, not added up from earlier moves.
  // Where the target limits the scroll at an end, the thumb therefore meets the pointer again at
  // the same place on the way back.
  int wanted = DragPosition(Vertical() ? py : px, BarLength(), viewSize, contentSize) + dragOffset;
  if (Vertical())
    target->ScrollYBy(wanted - position);
  else
    target->ScrollXBy(wanted - position);
}

void ScrollBar::MouseUp(int, int) {
  // Must come before pressState is cleared, since the part to repaint is read from it. An arrow
  // already drawn released needs no repaint.
  if (pressState & 1) InvalidateArrow(pressState >> 4);
  pressState = 0;
  // The repeat is stopped only by the bar it belongs to. When Tick calls this after its own Stop,
  // bar is already null and nothing more happens.
  if (Repeat.bar == this) Repeat.Stop();
}
