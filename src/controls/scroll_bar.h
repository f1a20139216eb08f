// The scroll bars of a ScrollFrame: one horizontal and one vertical bar,
// drawn from skin images and grey gradients, that scroll their target view.
//
// A bar is 15 pixels thick: a 2-pixel grey strip along the content side and
// 13 pixels of images. Each end holds a 13 x 13 arrow and a 2-pixel grey
// strip towards the track; the track lies between the two 15-pixel ends and
// holds the thumb.
//
// A press on an arrow scrolls by a line at once and then repeats while the
// button is held (the program-wide auto-repeat timer: 500 ms to the first
// repeat, then every 50 ms); a press on the track pages once; the thumb
// follows the pointer while it is dragged. What a line and a page are is the
// target's decision: the bar only sends it the part's code (ScrollRequest).
//
// The header is portable (no <windows.h>); the bar's drawing and input live
// in scroll_bar_win.cpp, its geometry in the pure rules of scroll_view.h.
#pragma once

#include <cstdint>

#include "toolkit/dialog_record.h"
#include "toolkit/view.h"

class ScrollView;

// The parts of a bar: the codes of its hit test and of the scroll requests
// it sends. Arrows repeat while held, tracks page once, thumbs are dragged.
enum ScrollPart : int {
  ScrollNone = 0,
  ScrollLineUp = 1,
  ScrollPageUp = 2,
  ScrollVerticalThumb = 3,
  ScrollPageDown = 4,
  ScrollLineDown = 5,
  ScrollLineLeft = 6,
  ScrollPageLeft = 7,
  ScrollHorizontalThumb = 8,
  ScrollPageRight = 9,
  ScrollLineRight = 10,
};

// Thickness of a bar, and the length of each of its arrow ends.
inline constexpr int ScrollBarSize = 15;

enum class BarOrientation : std::uint8_t { Horizontal, Vertical };

class ScrollBar : public View {
 public:
  ScrollView* target = nullptr;
  // 0 when idle; otherwise the pressed part's code in the high four bits,
  // and in the low bit 1 while a pressed arrow is shown pressed (the pointer
  // is on it).
  std::uint8_t pressState = 0;
  // 1 when the frame's layout decided that the bar is shown.
  std::uint8_t needed = 0;
  // During a thumb drag: the scroll position minus the drag position of the
  // pointer at the press, so the thumb does not jump to the pointer.
  std::int32_t dragOffset = 0;

  // A bar is vertical when it is exactly one bar thick.
  bool Vertical() const { return width == ScrollBarSize; }
  // The part under (px, py), inner window coordinates; ScrollNone outside.
  int PartAt(int px, int py) const;
  // Repaints the track (the bar less its two arrow ends); nothing while the
  // bar is hidden.
  void InvalidateTrack();

  void Paint() override;
  void MouseDown(int px, int py) override;
  void MouseMove(int px, int py) override;
  void MouseUp(int px, int py) override;
  // Everything below the up arrow of a vertical bar (right of the left arrow
  // of a horizontal one) moves when its length changes.
  int BottomRepaintDepth(int height) override { return Vertical() ? height - ScrollBarSize : 0; }
  int RightRepaintDepth(int width) override { return Vertical() ? 0 : width - ScrollBarSize; }

 private:
  // The scroll view's position, view size and content size along the bar.
  void Along(int& position, int& viewSize, int& contentSize) const;
  int BarLength() const { return Vertical() ? height : width; }
  int BarStart() const { return Vertical() ? y : x; }
  void InvalidateArrow(int part);
  void PaintVertical();
  void PaintHorizontal();
};

// Builds the frame's bar of one orientation from the scroll view's template
// record: the horizontal bar along the bottom edge (id + 1, anchor 6), the
// vertical bar along the right edge (id + 2, anchor 9). The bar starts hidden
// and not needed; it is enabled and never takes the focus.
void InitScrollBar(ScrollBar& bar, const DialogRecord& record, Group* frame, ScrollView* target,
                   BarOrientation orientation);

// The program-wide auto-repeat of held arrows. Registered once when the
// controls start (a second call does nothing, so the wait set never fills up).
void RegisterScrollRepeatTimer();
// Ends a repeat that scrolls view (the view is going away); nothing if the
// repeat is idle or serves another view.
void StopScrollRepeatFor(const ScrollView* view);
