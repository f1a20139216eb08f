// Scroll views and their frames: construction, scrolling, the content size
// and the frame's layout of its two bars.
#include "controls/scroll_view.h"

#include "controls/scroll_bar.h"

// --- Construction -------------------------------------------------------------

void InitScrollView(ScrollView& view, const DialogRecord& record, Group* parent) {
  ScrollFrame& frame = view.frame;
  // The frame, not the view, takes the record's place among the parent's children, so it must be
  // set up before the bars and the view, which name it as their parent.
  InitGroup(frame, record, parent);
  // The frame is held inside the view, never freed by the dialog's group:
  // kind 0 says so (InitGroup has already taken the record's position).
  frame.kind = 0;
  InitScrollBar(frame.horizontal, record, &frame, &view, BarOrientation::Horizontal);
  InitScrollBar(frame.vertical, record, &frame, &view, BarOrientation::Vertical);
  InitView(view, record, &frame);
  // The view stretches with its frame.
  view.anchor = 12;
  // Written directly rather than through the Store operations, so a derived type's overrides do
  // not run here.
  view.scrollX = view.scrollY = 0;
  view.contentWidth = view.contentHeight = 0;
  // The view must go in first: Scrolled() casts children[0] to ScrollView without checking.
  frame.Append(&view);
  frame.Append(&frame.horizontal);
  frame.Append(&frame.vertical);
}

// --- ScrollView -------------------------------------------------------------------

void ScrollView::ScrollByLinesAndPages(int code, int lineHeight, int charWidth) {
  switch (code) {
    case ScrollLineUp: ScrollYBy(-lineHeight); break;
    case ScrollLineDown: ScrollYBy(lineHeight); break;
    // A page is the whole current view, with no line carried over; ScrollYBy shortens the step
    // near either end.
    case ScrollPageUp: ScrollYBy(-height); break;
    case ScrollPageDown: ScrollYBy(height); break;
    case ScrollLineLeft: ScrollXBy(-charWidth); break;
    case ScrollLineRight: ScrollXBy(charWidth); break;
    case ScrollPageLeft: ScrollXBy(-width); break;
    case ScrollPageRight: ScrollXBy(width); break;
    default: break;
  }
}

// A distance of 0 is useful too: it pulls a position that has fallen outside the content back into
// range, and costs no repaint when nothing changes.
void ScrollView::ScrollXBy(int dx) {
  std::int32_t now = LimitedScroll(scrollX, dx, contentWidth, width);
  if (now == scrollX) return;
  StoreScrollX(now);
  frame.horizontal.InvalidateTrack();
  InvalidateView(*this);
}

void ScrollView::ScrollYBy(int dy) {
  std::int32_t now = LimitedScroll(scrollY, dy, contentHeight, height);
  if (now == scrollY) return;
  StoreScrollY(now);
  frame.vertical.InvalidateTrack();
  InvalidateView(*this);
}

void ScrollView::ScrollBy(int dx, int dy) {
  ScrollXBy(dx);
  ScrollYBy(dy);
}

void ScrollView::SetContentWidth(std::int32_t w) {
  if (w == contentWidth) return;
  StoreContentWidth(w);
  frame.Layout(contentWidth, contentHeight);
  // With a position of 300, content shrunk to 250 and a view of 100, the limit is 150 and the
  // position becomes 150. This follows the layout because the bars change the view's size.
  ScrollBy(0, 0);
  // The thumb's length depends on the content size, so the track is stale even when the position
  // did not move.
  frame.horizontal.InvalidateTrack();
}

void ScrollView::SetContentHeight(std::int32_t h) {
  if (h == contentHeight) return;
  StoreContentHeight(h);
  frame.Layout(contentWidth, contentHeight);
  ScrollBy(0, 0);
  frame.vertical.InvalidateTrack();
}

void ScrollView::SetContentSize(std::int32_t w, std::int32_t h) {
  if (w == contentWidth && h == contentHeight) return;
  // Both sizes are stored before the single layout, so the bars are never chosen from one new and
  // one old size.
  StoreContentWidth(w);
  StoreContentHeight(h);
  frame.Layout(contentWidth, contentHeight);
  ScrollBy(0, 0);
  frame.horizontal.InvalidateTrack();
  frame.vertical.InvalidateTrack();
}

void ScrollView::Wheel(bool up, int, int) {
  if (!frame.vertical.visible) return;
  // Whole-number division: a view of 95 pixels moves 9 per notch, one under 10 pixels not at all.
  int step = height / 10;
  ScrollYBy(up ? -step : step);
}

// --- ScrollFrame ------------------------------------------------------------------

ScrollView& ScrollFrame::Scrolled() const { return *static_cast<ScrollView*>(children[0]); }

// Leaves the scroll position alone, so callers follow it with ScrollBy(0, 0).
void ScrollFrame::Layout(int contentWidth, int contentHeight) {
  // For a 200 x 100 frame and 190 x 150 content, the vertical bar leaves 185 pixels, so both bars
  // appear and both changes are -15. The old needed flags must be read here, before they are
  // overwritten.
  FrameBars bars = LayoutBars(contentWidth, contentHeight, width, height, horizontal.needed != 0,
                              vertical.needed != 0);
  horizontal.needed = bars.horizontal;
  vertical.needed = bars.vertical;
  // A hidden frame only records which bars it needs; SetVisible applies that later.
  if (visible) {
    vertical.SetVisible(bars.vertical);
    horizontal.SetVisible(bars.horizontal);
  }
  Scrolled().Resize(bars.dWidth, bars.dHeight, true, true);
  horizontal.Resize(bars.dWidth, 0, true, true);
  vertical.Resize(0, bars.dHeight, true, true);
}

void ScrollFrame::Resize(int dWidth, int dHeight, bool leftFixed, bool topFixed) {
  if (dWidth == 0 && dHeight == 0) return;
  // The group goes first, so that Layout compares the content with the frame's new size.
  Group::Resize(dWidth, dHeight, leftFixed, topFixed);
  ScrollView& view = Scrolled();
  Layout(view.contentWidth, view.contentHeight);
  // A larger view may now show more than the content below the position.
  view.ScrollBy(0, 0);
}

void ScrollFrame::SetVisible(bool flag) {
  if (bool(visible) == flag) return;
  // Either way the frame is invalidated while its flag is 1, hence the different order of the two
  // steps.
  if (!flag) {
    InvalidateView(*this);
    visible = 0;
  } else {
    visible = 1;
    InvalidateView(*this);
  }
  Scrolled().SetVisible(flag);
  horizontal.SetVisible(flag && horizontal.needed);
  vertical.SetVisible(flag && vertical.needed);
}

void ScrollFrame::Done() {
  if (children.empty()) return;  // already done
  ScrollView& view = Scrolled();
  // A held arrow must not go on scrolling a view that is going away.
  StopScrollRepeatFor(&view);
  view.Done();
  // Drops only pointers, as the children are embedded objects; the empty list also makes a second
  // call return early.
  children.clear();
  children.shrink_to_fit();
}
