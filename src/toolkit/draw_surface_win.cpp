// The drawing primitives on GDI, and the start and end of the toolkit-wide
// drawing values.
//
// Failures of drawing calls are not reported: a control that cannot draw
// leaves its area as it was, and nothing else depends on the outcome.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <vector>

#include "base/windows_api.h"
#include "images/image.h"
#include "toolkit/draw_surface.h"

static_assert(std::is_same_v<PenHandle, HPEN>, "the portable pen declaration must match");

// --- Toolkit-wide values ----------------------------------------------------

namespace {

HPEN SolidPen(Colour colour) { return CreatePen(PS_SOLID, 1, COLORREF(colour)); }

void DeletePen(PenHandle& pen) {
  if (pen) DeleteObject(pen);
  pen = nullptr;
}

}  // namespace

void StartDrawing() {
  // Started once; a second start would leak the first set of objects.
  if (DisplayContext) return;
  ScreenWidth = GetSystemMetrics(SM_CXFULLSCREEN);
  ScreenHeight = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
  DisplayContext = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  // The standard fonts are sized at a fixed 96 dots per inch: the skin is
  // drawn in pixels and the text must fit it.
  CreateFont(NormalFont, nullptr, "Tahoma", 8, FontStyleNormal, FontQuality);
  CreateFont(BoldFont, nullptr, "Tahoma", 8, FontStyleBold, FontQuality);
  DarkGreyPen = SolidPen(DarkGreyColour);
  GreyPen = SolidPen(GreyColour);
  WhitePen = SolidPen(WhiteColour);
  BackgroundPen = SolidPen(BackgroundColour);
  BlackPen = SolidPen(BlackColour);
  BluePen = SolidPen(BlueColour);
}

void EndDrawing() {
  for (PenHandle* pen : {&DarkGreyPen, &GreyPen, &WhitePen, &BackgroundPen, &BlackPen, &BluePen})
    DeletePen(*pen);
  DestroyFont(NormalFont);
  DestroyFont(BoldFont);
  NormalFont = Font{};
  BoldFont = Font{};
  if (DisplayContext) DeleteDC(DisplayContext);
  DisplayContext = nullptr;
}

// --- Selections and colours -------------------------------------------------

void RestoreSurface(DrawSurface& surface) {
  if (surface.previousFont) SelectObject(surface.dc, surface.previousFont);
  if (surface.previousPen) SelectObject(surface.dc, surface.previousPen);
  // The context holds its own objects again; the next selection starts over.
  surface.font = surface.previousFont = nullptr;
  surface.pen = surface.previousPen = nullptr;
}

// A nil object cannot be selected (the context keeps what it has), so the
// cache must not claim it.
void SetSurfaceFont(DrawSurface& surface, const Font& font) {
  if (font.handle == surface.font || !font.handle) return;
  HGDIOBJ replaced = SelectObject(surface.dc, font.handle);
  if (!surface.previousFont) surface.previousFont = static_cast<HFONT>(replaced);
  surface.font = font.handle;
  surface.lineHeight = std::int16_t(font.lineHeight);
  std::memcpy(surface.widths, font.widths, sizeof surface.widths);
}

void SetPen(DrawSurface& surface, PenHandle pen) {
  if (pen == surface.pen || !pen) return;
  HGDIOBJ replaced = SelectObject(surface.dc, pen);
  if (!surface.previousPen) surface.previousPen = static_cast<HPEN>(replaced);
  surface.pen = pen;
}

void SetTextColour(DrawSurface& surface, Colour colour) {
  if (colour == surface.textColour) return;
  SetTextColor(surface.dc, COLORREF(colour));
  surface.textColour = colour;
}

void SetBackColour(DrawSurface& surface, Colour colour) {
  if (colour == surface.backColour) return;
  SetBkColor(surface.dc, COLORREF(colour));
  surface.backColour = colour;
}

void SetColours(DrawSurface& surface, Colour text, Colour back) {
  SetTextColour(surface, text);
  SetBackColour(surface, back);
}

// --- Fills and text -----------------------------------------------------------

namespace {

RECT PlatformRect(const Rect& rect) { return RECT{rect.left, rect.top, rect.right, rect.bottom}; }

}  // namespace

void FillRect(DrawSurface& surface, int left, int top, int right, int bottom) {
  Rect area{left, top, right, bottom};
  if (!IntersectClip(area, surface.clip)) return;
  // An opaque text output of no characters is the cheapest fill in the
  // background colour: no brush to create or select.
  RECT platform = PlatformRect(area);
  ExtTextOutA(surface.dc, 0, 0, ETO_OPAQUE, &platform, "", 0, nullptr);
}

void TextOut(DrawSurface& surface, int x, int y, const char* text, std::size_t length,
             const Rect& rect) {
  Rect area = rect;
  if (!IntersectClip(area, surface.clip)) return;
  RECT platform = PlatformRect(area);
  if (!text || length == 0) {
    ExtTextOutA(surface.dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &platform, "", 0, nullptr);
    return;
  }
  // Without advances of its own the platform places glyphs by widths that
  // need not be the ones it reports for measuring (on Wine a long line is
  // inked several per cent narrower), and caret, hit tests, selections and
  // centring would then disagree with the ink.
  INT shortAdvances[256];
  std::vector<INT> longAdvances;
  INT* advances = shortAdvances;
  if (length > std::size(shortAdvances)) {
    longAdvances.resize(length);
    advances = longAdvances.data();
  }
  for (std::size_t i = 0; i < length; ++i) advances[i] = surface.widths[std::uint8_t(text[i])];
  // Without a font of ours selected the table does not describe the context's font.
  ExtTextOutA(surface.dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &platform, text, UINT(length),
              surface.font ? advances : nullptr);
}

void TextInRect(DrawSurface& surface, int xOffset, const char* text, const Rect& rect,
                std::size_t length) {
  TextOut(surface, rect.left + xOffset, rect.top + (rect.Height() - surface.lineHeight) / 2, text,
          length, rect);
}

// --- Lines --------------------------------------------------------------------

void HorizontalLine(DrawSurface& surface, int x1, int y, int x2) {
  if (y < surface.clip.top || y >= surface.clip.bottom) return;
  if (!CutSpan(x1, x2, surface.clip.left, surface.clip.right)) return;
  // LineTo leaves out its end point: exactly the half-open span.
  MoveToEx(surface.dc, x1, y, nullptr);
  LineTo(surface.dc, x2, y);
}

void VerticalLine(DrawSurface& surface, int x, int y1, int y2) {
  if (x < surface.clip.left || x >= surface.clip.right) return;
  if (!CutSpan(y1, y2, surface.clip.top, surface.clip.bottom)) return;
  MoveToEx(surface.dc, x, y1, nullptr);
  LineTo(surface.dc, x, y2);
}

namespace {

// A segment from (x1, y1) to (x2, y2), horizontal or vertical, covering the
// pixels a platform line would: the start point included, the end left out,
// in whichever direction it runs.
void Segment(DrawSurface& surface, int x1, int y1, int x2, int y2) {
  if (y1 == y2) {
    if (x1 <= x2) HorizontalLine(surface, x1, y1, x2);
    else HorizontalLine(surface, x2 + 1, y1, x1 + 1);
  } else {
    if (y1 <= y2) VerticalLine(surface, x1, y1, y2);
    else VerticalLine(surface, x1, y2 + 1, y1 + 1);
  }
}

// Two connected segments: a to b to c.
void Corner(DrawSurface& surface, PenHandle pen, int ax, int ay, int bx, int by, int cx, int cy) {
  SetPen(surface, pen);
  Segment(surface, ax, ay, bx, by);
  Segment(surface, bx, by, cx, cy);
}

}  // namespace

void RaisedFrame(DrawSurface& surface, int left, int top, int right, int bottom) {
  Corner(surface, BackgroundPen, right - 2, top, left, top, left, bottom - 1);
  Corner(surface, WhitePen, right - 2, top + 1, left + 1, top + 1, left + 1, bottom - 2);
  Corner(surface, GreyPen, right - 2, top + 1, right - 2, bottom - 2, left, bottom - 2);
  Corner(surface, DarkGreyPen, right - 1, top, right - 1, bottom - 1, left - 1, bottom - 1);
}

// --- Images -------------------------------------------------------------------

void DrawImage(DrawSurface& surface, int x, int y, const Image& image) {
  if (image.Empty()) return;
  ImageCopy copy;
  if (!CutImageCopy(x, y, image.Width(), image.Height(), surface.clip, copy)) return;
  // The block starts with the platform's own header and colour table, so it
  // serves as the bitmap description as it is.
  const auto* description = reinterpret_cast<const BITMAPINFO*>(image.Block());
  SetDIBitsToDevice(surface.dc, copy.target.left, copy.target.top, DWORD(copy.target.Width()),
                    DWORD(copy.target.Height()), copy.sourceX, copy.sourceY, 0,
                    UINT(image.Height()), PixelRows(image), description, DIB_RGB_COLORS);
}

void DrawImageCentred(DrawSurface& surface, int left, int top, const Image& image, int height,
                      int width) {
  CentredImage placed = CentreImage(left, top, width, height, image.Width(), image.Height());
  for (const Rect& margin : placed.margins)
    FillRect(surface, margin.left, margin.top, margin.right, margin.bottom);
  DrawImage(surface, placed.x, placed.y, image);
}

// --- Gradients ----------------------------------------------------------------

namespace {

Colour GradientColour(Colour first, Colour second, int index, int count) {
  return Rgb(GradientValue(RedOf(first), RedOf(second), index, count),
             GradientValue(GreenOf(first), GreenOf(second), index, count),
             GradientValue(BlueOf(first), BlueOf(second), index, count));
}

// Fills rect one row at a time with colours from first (top) to second
// (bottom); only the rows inside clip are drawn, each with the colour of its
// index in the whole rectangle.
void VerticalGradient(DrawSurface& surface, const Rect& rect, Colour first, Colour second) {
  Rect area = rect;
  if (!IntersectClip(area, surface.clip)) return;
  Colour kept = surface.backColour;
  int count = rect.Height();
  for (int y = area.top; y < area.bottom; ++y) {
    SetBackColour(surface, GradientColour(first, second, y - rect.top, count));
    FillRect(surface, area.left, y, area.right, y + 1);
  }
  SetBackColour(surface, kept);
}

}  // namespace

void GreyGradientHorizontal(DrawSurface& surface, const Rect& rect, int leftGrey, int rightGrey) {
  Rect area = rect;
  if (!IntersectClip(area, surface.clip)) return;
  Colour kept = surface.backColour;
  int count = rect.Width();
  for (int x = area.left; x < area.right; ++x) {
    int grey = GradientValue(leftGrey, rightGrey, x - rect.left, count);
    SetBackColour(surface, Rgb(grey, grey, grey));
    FillRect(surface, x, area.top, x + 1, area.bottom);
  }
  SetBackColour(surface, kept);
}

void GreyGradientVertical(DrawSurface& surface, const Rect& rect, int topGrey, int bottomGrey) {
  VerticalGradient(surface, rect, Rgb(topGrey, topGrey, topGrey),
                   Rgb(bottomGrey, bottomGrey, bottomGrey));
}

void ColourGradientVertical(DrawSurface& surface, const Rect& rect, Colour topColour,
                            Colour bottomColour) {
  VerticalGradient(surface, rect, topColour, bottomColour);
}

// --- Clip region ----------------------------------------------------------------

void ExcludeRect(DrawSurface& surface, const Rect& rect) {
  Rect area = rect;
  if (!IntersectClip(area, surface.clip)) return;
  ExcludeClipRect(surface.dc, area.left, area.top, area.right, area.bottom);
}

// --- Captions -------------------------------------------------------------------

void DrawCaptionText(DrawSurface& surface, const Rect& rect, const char* text) {
  if (!text) return;
  SetSurfaceFont(surface, NormalFont);
  SetColours(surface, BlackColour, WhiteColour);
  const std::size_t length = std::strlen(text);
  const int xOffset = std::max((rect.Width() - TextWidth(NormalFont, text, length)) / 2, 0);
  TextInRect(surface, xOffset, text, rect, length);
}
