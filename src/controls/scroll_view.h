// Scroll views: the base of every control whose content can be larger than
// its rectangle (the message list, the tree view).
//
// A ScrollView keeps a scroll position and a content size, both in pixels,
// and lives inside its ScrollFrame: a group of exactly three children, the
// view itself and the two bars. The frame shows a bar only when the content
// does not fit and then shrinks the view by the bar's 15 pixels; where both
// bars are shown, the group's own background fills the corner square.
//
// The owner puts the frame, not the view, into its dialog: the frame has the
// template record's rectangle, identifier and anchor, and the view stretches
// with it. All three objects are embedded (the frame in the view, the bars in
// the frame), so the dialog never frees them; the owner of the view does.
//
// A derived type decides what a line and a page are (ScrollRequest) and may
// keep state of its own in step with the position and content size by
// overriding the Store operations, through which every change goes.
//
// The header is portable; the pure rules at its end are tested natively.
#pragma once

#include <cstdint>

#include "controls/scroll_bar.h"
#include "toolkit/dialog_record.h"
#include "toolkit/view.h"

class ScrollView;

class ScrollFrame : public Group {
 public:
  ScrollBar horizontal;
  ScrollBar vertical;

  // The frame's first child.
  ScrollView& Scrolled() const;
  // Shows each bar only when the content (contentWidth x contentHeight) does
  // not fit, and resizes the view to what the bars leave.
  void Layout(int contentWidth, int contentHeight);

  void Resize(int dWidth, int dHeight, bool leftFixed, bool topFixed) override;
  // The bars follow their needed flags when the frame is shown.
  void SetVisible(bool flag) override;
  void Done() override;
};

class ScrollView : public View {
 public:
  // The content point shown at the view's top-left corner; always within
  // 0 ... content size - view size (0 when the content is smaller).
  std::int32_t scrollX = 0;
  std::int32_t scrollY = 0;
  // Set by the derived type through SetContentWidth/-Height/-Size.
  std::int32_t contentWidth = 0;
  std::int32_t contentHeight = 0;
  ScrollFrame frame;

  // Scroll by a distance, limited to the content; a change repaints the
  // view and the bar's track.
  void ScrollXBy(int dx);
  void ScrollYBy(int dy);
  void ScrollBy(int dx, int dy);
  // A bar's request with a line of lineHeight, a column of charWidth and a
  // page of the view's size; other codes are ignored.
  void ScrollByLinesAndPages(int code, int lineHeight, int charWidth);
  // A new content size: the bars are laid out again and the position is
  // limited to the new size.
  void SetContentWidth(std::int32_t w);
  void SetContentHeight(std::int32_t h);
  void SetContentSize(std::int32_t w, std::int32_t h);

  // A tenth of the view height per notch, only while the vertical bar is shown.
  void Wheel(bool up, int x, int y) override;

  // --- Operations of scroll view types (after those of the view) ---
  // A bar's request, by ScrollPart code: each type scrolls by its own line
  // and page amounts. Thumb codes and unknown codes are to be ignored.
  virtual void ScrollRequest(int code) {}
  virtual void StoreContentWidth(std::int32_t w) { contentWidth = w; }
  virtual void StoreScrollX(std::int32_t x) { scrollX = x; }
  virtual void StoreContentHeight(std::int32_t h) { contentHeight = h; }
  virtual void StoreScrollY(std::int32_t y) { scrollY = y; }
};

// Builds the frame (a group with the record's rectangle, id and anchor inside
// parent), its two bars (hidden) and the view (stretching with the frame,
// covering the whole rectangle); position and content size (0, 0). The
// owner appends view.frame, not the view, to its group.
void InitScrollView(ScrollView& view, const DialogRecord& record, Group* parent);

// --- Pure rules (scroll_view.cpp) ---------------------------------------------

// The platform's MulDiv: a * b / c with a 64-bit product, rounded to the
// nearest integer (halves away from zero); -1 when c is 0 or the result does
// not fit.
std::int32_t MulDivRounded(std::int32_t a, std::int32_t b, std::int32_t c);

// position + delta limited to 0 ... content - view (0 when that is negative).
std::int32_t LimitedScroll(std::int64_t position, std::int64_t delta, std::int32_t content,
                           std::int32_t view);

// Which bars a frame of frameWidth x frameHeight shows for a content size,
// and how the view changes from the bars it showed before.
struct FrameBars {
  bool horizontal = false;
  bool vertical = false;
  int dWidth = 0;   // -15 when the vertical bar appears, +15 when it goes
  int dHeight = 0;  // the same for the horizontal bar
};
FrameBars LayoutBars(int contentWidth, int contentHeight, int frameWidth, int frameHeight,
                     bool hadHorizontal, bool hadVertical);

// The thumb of a bar of length barLength starting at barStart (its y or x),
// for a view of viewSize over contentSize scrolled to position.
struct Thumb {
  int position = 0;  // first pixel, in the same coordinates as barStart
  int length = 0;
};
Thumb ThumbOf(int barLength, int barStart, int viewSize, int contentSize, int position);

// The scroll position that a pointer coordinate p stands for while the thumb
// is dragged. Its scale uses a 5-pixel minimum thumb rather than the drawn
// 20 pixels, so a thumb drawn at the minimum moves a little less than the
// pointer; only differences of it matter (the drag keeps the offset between
// the position and the pointer's value at the press).
int DragPosition(int p, int barLength, int viewSize, int contentSize);

// The part of a bar at (x, y, width, height) under (px, py), by ScrollPart;
// thumb as given by ThumbOf for that bar.
int BarPartAt(bool vertical, int x, int y, int width, int height, const Thumb& thumb, int px,
              int py);

// Colour of line i (0 ... 12) across the thumb body, from RGB(178, 178, 231)
// at the content side to RGB(106, 106, 159).
Colour ThumbLineColour(int line);
