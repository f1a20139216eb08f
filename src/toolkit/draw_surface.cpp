// The portable half of the drawing layer: the toolkit-wide values (plain data,
// filled by StartDrawing) and the geometry the primitives cut their work with.
#include "toolkit/draw_surface.h"

#include <algorithm>

int ScreenWidth = 0;
int ScreenHeight = 0;
DeviceContext DisplayContext = nullptr;
Font NormalFont;
Font BoldFont;
PenHandle DarkGreyPen = nullptr;
PenHandle GreyPen = nullptr;
PenHandle WhitePen = nullptr;
PenHandle BackgroundPen = nullptr;
PenHandle BlackPen = nullptr;
PenHandle BluePen = nullptr;

// The reset also forgets previousFont and previousPen, so a surface that has selected something
// needs RestoreSurface first.
void InitSurface(DrawSurface& surface, DeviceContext dc, int width, int height) {
  surface = DrawSurface{};
  surface.dc = dc;
  SetSurfaceSize(surface, width, height);
}

void SetSurfaceSize(DrawSurface& surface, int width, int height) {
  surface.clip = Rect{0, 0, width, height};
}

// Ends 50 and 10 cut to 20..40 give 20 and 40. When nothing is left, from and to still hold
// changed values.
bool CutSpan(int& from, int& to, int clipFrom, int clipTo) {
  if (from > to) std::swap(from, to);
  from = std::max(from, clipFrom);
  to = std::min(to, clipTo);
  return from < to;
}

bool CutImageCopy(int x, int y, int imageWidth, int imageHeight, const Rect& clip,
                  ImageCopy& copy) {
  copy.target = Rect{x, y, x + imageWidth, y + imageHeight};
  if (!IntersectClip(copy.target, clip)) return false;
  copy.sourceX = copy.target.left - x;
  // Counts the rows cut off below: a 10-row image at y 0 with the clip ending at 6 starts at
  // source row 4.
  copy.sourceY = imageHeight - (copy.target.bottom - y);
  return true;
}

CentredImage CentreImage(int left, int top, int width, int height, int imageWidth,
                         int imageHeight) {
  CentredImage placed;
  // An image larger than the box starts at its left or top edge instead of outside it. An odd
  // remainder goes right or below: 101 - 40 leaves 30 and 31.
  placed.x = left + std::max((width - imageWidth) / 2, 0);
  placed.y = top + std::max((height - imageHeight) / 2, 0);
  int right = left + width;
  int bottom = top + height;
  int imageRight = placed.x + imageWidth;
  int imageBottom = placed.y + imageHeight;
  placed.margins[0] = Rect{left, top, right, placed.y};
  placed.margins[1] = Rect{left, imageBottom, right, bottom};
  // The side margins span only the image's rows, so they do not overlap the top and bottom strips;
  // the minimum keeps them inside the box when the image is taller.
  placed.margins[2] = Rect{left, placed.y, placed.x, std::min(imageBottom, bottom)};
  placed.margins[3] = Rect{imageRight, placed.y, right, std::min(imageBottom, bottom)};
  return placed;
}
