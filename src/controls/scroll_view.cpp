// The pure rules of scroll views and their bars: limiting the position,
// which bars a frame shows, the thumb's place and size, the drag scale and
// the hit test of a bar.
#include <algorithm>
#include <limits>

#include "controls/scroll_view.h"

std::int32_t MulDivRounded(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  std::int64_t product = std::int64_t(a) * b;
  // Round the true quotient half away from zero, whatever the signs.
  bool negative = (product < 0) != (c < 0);
  std::uint64_t magnitude = product < 0 ? std::uint64_t(-product) : std::uint64_t(product);
  std::uint64_t divisor = c < 0 ? std::uint64_t(-std::int64_t(c)) : std::uint64_t(c);
  std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
  if (quotient > std::uint64_t(std::numeric_limits<std::int32_t>::max())) return -1;
  return negative ? -std::int32_t(quotient) : std::int32_t(quotient);
}

std::int32_t LimitedScroll(std::int64_t position, std::int64_t delta, std::int32_t content,
                           std::int32_t view) {
  std::int64_t limit = std::max<std::int64_t>(0, std::int64_t(content) - view);
  return std::int32_t(std::clamp<std::int64_t>(position + delta, 0, limit));
}

FrameBars LayoutBars(int contentWidth, int contentHeight, int frameWidth, int frameHeight,
                     bool hadHorizontal, bool hadVertical) {
  FrameBars bars;
  // A bar along one edge takes room from the other direction, so content
  // that fits only without the other bar needs both.
  bars.horizontal = contentWidth > frameWidth ||
                    (contentWidth > frameWidth - ScrollBarSize && contentHeight > frameHeight);
  bars.vertical = contentHeight > frameHeight ||
                  (contentHeight > frameHeight - ScrollBarSize && contentWidth > frameWidth);
  if (bars.horizontal != hadHorizontal) bars.dHeight = bars.horizontal ? -ScrollBarSize : ScrollBarSize;
  if (bars.vertical != hadVertical) bars.dWidth = bars.vertical ? -ScrollBarSize : ScrollBarSize;
  return bars;
}

Thumb ThumbOf(int barLength, int barStart, int viewSize, int contentSize, int position) {
  // The track is the bar less its two 15-pixel arrow ends.
  int track = barLength - 2 * ScrollBarSize;
  Thumb thumb;
  thumb.length = std::max(20, int(MulDivRounded(track, viewSize, contentSize)));
  thumb.position = barStart + ScrollBarSize +
                   int(MulDivRounded(position, track - thumb.length, contentSize - viewSize));
  return thumb;
}

int DragPosition(int p, int barLength, int viewSize, int contentSize) {
  int track = barLength - 2 * ScrollBarSize;
  int length = std::max(5, int(MulDivRounded(track, viewSize, contentSize)));
  return int(MulDivRounded(p, contentSize - viewSize, track - length)) - ScrollBarSize;
}

int BarPartAt(bool vertical, int x, int y, int width, int height, const Thumb& thumb, int px,
              int py) {
  // Along the bar: s is the pointer, start/end the bar's ends; across it the
  // pointer must lie within the bar.
  int across = vertical ? px : py, acrossStart = vertical ? x : y;
  int acrossEnd = acrossStart + (vertical ? width : height);
  if (across < acrossStart || across >= acrossEnd) return ScrollNone;
  int s = vertical ? py : px, start = vertical ? y : x;
  int end = start + (vertical ? height : width);
  int first = vertical ? ScrollLineUp : ScrollLineLeft;  // the codes run in order along the bar
  if (s >= start && s < start + ScrollBarSize) return first;
  if (s >= end - ScrollBarSize && s < end) return first + 4;
  if (s >= start + ScrollBarSize && s < thumb.position) return first + 1;
  if (s >= thumb.position && s < thumb.position + thumb.length) return first + 2;
  if (s >= thumb.position + thumb.length && s < end - ScrollBarSize) return first + 3;
  return ScrollNone;
}

Colour ThumbLineColour(int line) {
  int t = line * 72 / 12;
  return Rgb(178 - t, 178 - t, 231 - t);
}
