// All drawing of the user interface goes through a DrawSurface: a thin layer
// over a device context that caches the selected font, pen and colours (so
// that selecting what is already current costs nothing), keeps a clip
// rectangle of its own, and offers the few primitives the controls need.
// Every primitive cuts its work to the clip rectangle before it calls the
// platform; a primitive whose cut area is empty calls nothing.
//
// Also here: the toolkit-wide drawing values (screen size, display context,
// the two standard fonts, the pens), created by StartDrawing when the toolkit
// starts and destroyed by EndDrawing when it ends.
//
// The header is portable (no <windows.h>); the primitives are implemented on
// GDI in draw_surface_win.cpp, the pure geometry in draw_surface.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/colours.h"
#include "toolkit/font.h"
#include "toolkit/rect.h"

struct HPEN__;
using PenHandle = HPEN__*;
class Image;
class View;

// A plain record embedded in its window; it does not own dc.
struct DrawSurface {
  DeviceContext dc = nullptr;
  std::int16_t lineHeight = 0;        // of the selected font
  FontHandle font = nullptr;          // nil until a font was selected
  FontHandle previousFont = nullptr;  // dc's font before the first selection
  PenHandle pen = nullptr;
  PenHandle previousPen = nullptr;
  // What the context is known to hold. A fresh context draws black text on
  // white, so that is where the cache starts: a black background asked for
  // on a new surface must reach the context.
  Colour textColour = BlackColour;
  Colour backColour = WhiteColour;
  Rect clip;
  // The advance widths of the selected font, copied from its record: text is
  // drawn with exactly the widths the program measures it with.
  std::uint8_t widths[256] = {};
};

// --- Toolkit-wide values ----------------------------------------------------

extern int ScreenWidth;   // full-screen client width
extern int ScreenHeight;  // full-screen client height plus the caption height
// The context for the device "DISPLAY": measures fonts and is the reference
// for memory contexts.
extern DeviceContext DisplayContext;
extern Font NormalFont;  // Tahoma 8 points, normal
extern Font BoldFont;    // Tahoma 8 points, bold
// Solid one-pixel pens of the palette.
extern PenHandle DarkGreyPen;
extern PenHandle GreyPen;
extern PenHandle WhitePen;
extern PenHandle BackgroundPen;
extern PenHandle BlackPen;
extern PenHandle BluePen;

void StartDrawing();
void EndDrawing();

// --- Surface ----------------------------------------------------------------

// A new surface over dc: nothing selected, clip (0, 0, width, height). Does
// not touch dc.
void InitSurface(DrawSurface& surface, DeviceContext dc, int width, int height);
void SetSurfaceSize(DrawSurface& surface, int width, int height);
// Puts back the font and pen that dc had before the surface selected its own.
void RestoreSurface(DrawSurface& surface);

void SetSurfaceFont(DrawSurface& surface, const Font& font);
void SetPen(DrawSurface& surface, PenHandle pen);
void SetColours(DrawSurface& surface, Colour text, Colour back);
void SetTextColour(DrawSurface& surface, Colour colour);
void SetBackColour(DrawSurface& surface, Colour colour);

// Fills the rectangle, cut to clip, with the background colour.
void FillRect(DrawSurface& surface, int left, int top, int right, int bottom);
// Opaque text at (x, y): rect (cut to clip) is filled with the background
// colour and the text is clipped to it. Each character advances by the
// selected font's width table, so that the ink lies where TextWidth says.
void TextOut(DrawSurface& surface, int x, int y, const char* text, std::size_t length,
             const Rect& rect);
// TextOut at rect.left + xOffset, vertically centred in rect.
void TextInRect(DrawSurface& surface, int xOffset, const char* text, const Rect& rect,
                std::size_t length);
// One-pixel lines with the current pen from the smaller to the larger end,
// the larger end not drawn.
void HorizontalLine(DrawSurface& surface, int x1, int y, int x2);
void VerticalLine(DrawSurface& surface, int x, int y1, int y2);
// The two-pixel raised frame of windows and buttons.
void RaisedFrame(DrawSurface& surface, int left, int top, int right, int bottom);
// Copies a pixel image to the device, top-left at (x, y), without blending.
void DrawImage(DrawSurface& surface, int x, int y, const Image& image);
// Centres the image in the box and fills the margins around it with the
// background colour.
void DrawImageCentred(DrawSurface& surface, int left, int top, const Image& image, int height,
                      int width);
// Gradients one column (row) at a time; the background colour is set back
// afterwards.
void GreyGradientHorizontal(DrawSurface& surface, const Rect& rect, int leftGrey, int rightGrey);
void GreyGradientVertical(DrawSurface& surface, const Rect& rect, int topGrey, int bottomGrey);
void ColourGradientVertical(DrawSurface& surface, const Rect& rect, Colour topColour,
                            Colour bottomColour);
// Removes rect, cut to clip, from the context's clip region.
void ExcludeRect(DrawSurface& surface, const Rect& rect);
// A view's caption: the text centred (never left of rect) in the normal font,
// black on white, the whole rectangle filled white; nothing for nil.
void DrawCaptionText(DrawSurface& surface, const Rect& rect, const char* text);
// The same over the view's rectangle in the surface of its window; nothing
// for a view that is in no window.
void DrawCaption(View& view, const char* text);

// --- Geometry (pure) ----------------------------------------------------------

// Puts the ends of a line in order and cuts the half-open span [from, to) to
// [clipFrom, clipTo); false when nothing is left.
bool CutSpan(int& from, int& to, int clipFrom, int clipTo);

// The part of an image drawn at (x, y) that lies in clip: the device
// rectangle and the source origin, counted from the image's bottom row as
// the platform counts rows of bottom-up images.
struct ImageCopy {
  Rect target;
  int sourceX = 0;
  int sourceY = 0;
};
bool CutImageCopy(int x, int y, int imageWidth, int imageHeight, const Rect& clip,
                  ImageCopy& copy);

// Where DrawImageCentred puts the image, and its four margins (top, bottom,
// left, right; some may be empty).
struct CentredImage {
  int x = 0;
  int y = 0;
  Rect margins[4];
};
CentredImage CentreImage(int left, int top, int width, int height, int imageWidth,
                         int imageHeight);
