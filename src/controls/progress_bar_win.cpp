// The progress bar on the platform: the skinned frame, the filled part and
// the file name over both.
#include <algorithm>

#include "controls/edit_field.h"
#include "controls/progress_bar.h"
#include "toolkit/draw_surface.h"

namespace {

constexpr int CornerSize = 3;
constexpr int TextInset = 4;

void DrawCorner(DrawSurface& surface, const Image* image, int x, int y) {
  if (image) DrawImage(surface, x, y, *image);
}

}  // namespace

void InitProgressBar(ProgressBar& bar, const DialogRecord& record, Group* parent) {
  InitView(bar, record, parent);
  // Shown only; it takes neither the focus nor the pointer.
  bar.enabled = 0;
  bar.focusable = 0;
  bar.total = bar.done = 0;
  bar.text.clear();
}

int ProgressBar::FilledWidth() const { return ProgressFill(done, total, width - 2); }

void ProgressBar::SetText(const char* newText) {
  const char* shown = newText ? newText : "";
  if (text == shown) return;
  text = shown;
  InvalidateView(*this);
}

void ProgressBar::Reset(std::uint64_t newTotal) {
  if (total == newTotal && done == 0) return;
  total = newTotal;
  done = 0;
  InvalidateView(*this);
}

void ProgressBar::Advance(std::uint64_t count) {
  const int before = FilledWidth();
  done = std::min(total, done + count);
  // Most pieces move the fill by less than a pixel: nothing to repaint.
  const int after = FilledWidth();
  if (after == before) return;
  InvalidateRect(Rect{x + 1 + before, y, x + 1 + after, y + height});
}

void ProgressBar::Paint() {
  ViewHost* host = Host();
  if (!host) return;
  DrawSurface& surface = host->surface;
  const int left = x, top = y, right = x + width, bottom = y + height;
  // Inside the one-pixel edge: the done part blue with white text, the rest
  // white with black text; one text run clipped to each part.
  const Rect inner{left + 1, top + 1, right - 1, bottom - 1};
  const int split = inner.left + FilledWidth();
  SetSurfaceFont(surface, NormalFont);
  const int textX = inner.left + TextInset;
  const int textY = inner.top + (inner.Height() - NormalFont.lineHeight) / 2;
  const Rect filled{inner.left, inner.top, split, inner.bottom};
  const Rect rest{split, inner.top, inner.right, inner.bottom};
  if (filled.Width() > 0) {
    ::SetColours(surface, WhiteColour, BlueColour);
    TextOut(surface, textX, textY, text.c_str(), text.size(), filled);
  }
  if (rest.Width() > 0) {
    ::SetColours(surface, BlackColour, WhiteColour);
    TextOut(surface, textX, textY, text.c_str(), text.size(), rest);
  }
  // The skin's corners and the white edges between them, over the corners
  // of the inside.
  SetBackColour(surface, WhiteColour);
  DrawCorner(surface, EditCorners.leftTop, left, top);
  DrawCorner(surface, EditCorners.leftBottom, left, bottom - CornerSize);
  DrawCorner(surface, EditCorners.rightTop, right - CornerSize, top);
  DrawCorner(surface, EditCorners.rightBottom, right - CornerSize, bottom - CornerSize);
  // The frame's white edges between the corners.
  FillRect(surface, left + CornerSize, top, right - CornerSize, top + 1);
  FillRect(surface, left + CornerSize, bottom - 1, right - CornerSize, bottom);
  FillRect(surface, left, top + CornerSize, left + 1, bottom - CornerSize);
  FillRect(surface, right - 1, top + CornerSize, right, bottom - CornerSize);
}
