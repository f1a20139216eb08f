// Rectangles of the drawing layer: four signed 32-bit edges, the right and
// bottom edges excluded, as the platform's own rectangles.
#pragma once

#include <algorithm>
#include <cstdint>

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return left >= right || top >= bottom; }
};

// Cuts rect to clip; true when something is left.
inline bool IntersectClip(Rect& rect, const Rect& clip) {
  rect.left = std::max(rect.left, clip.left);
  rect.top = std::max(rect.top, clip.top);
  rect.right = std::min(rect.right, clip.right);
  rect.bottom = std::min(rect.bottom, clip.bottom);
  return !rect.IsEmpty();
}
