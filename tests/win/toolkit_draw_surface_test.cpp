// The drawing primitives on a real memory device context under Wine: every
// result is read back from the context's pixels and state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/windows_api.h"
#include "images/image.h"
#include "toolkit/draw_surface.h"
#include "toolkit/view.h"

namespace {

// A memory context over a 32-bit bitmap, filled with one colour.
class Canvas {
 public:
  Canvas(int width, int height, Colour fill) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(DisplayContext);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    previous_ = SelectObject(dc_, bitmap_);
    Fill(fill);
  }
  ~Canvas() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  void Fill(Colour colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all{0, 0, width_, height_};
    ::FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  Colour At(int x, int y) const { return Colour(GetPixel(dc_, x, y)); }

  // The pixels of (left, top)..(right, bottom) as characters.
  std::string Map(int left, int top, int right, int bottom) const {
    std::string picture;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) picture += Letter(At(x, y));
      picture += '\n';
    }
    return picture;
  }
  static char Letter(Colour colour) {
    switch (colour) {
      case WhiteColour: return 'w';
      case BackgroundColour: return 'b';
      case GreyColour: return 'g';
      case DarkGreyColour: return 'd';
      case BlackColour: return 'k';
      case BlueColour: return 'u';
      case TipBackgroundColour: return '.';
      default: return '?';
    }
  }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// The platform's own opaque, clipped text with the normal font's widths as
// the advances: what the surface is expected to give.
void PlatformText(HDC dc, int x, int y, const RECT& rect, const char* text, std::size_t length) {
  std::vector<INT> advances(length);
  for (std::size_t i = 0; i < length; ++i) advances[i] = NormalFont.widths[std::uint8_t(text[i])];
  RECT clipped = rect;
  ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &clipped, text, UINT(length), advances.data());
}

class DrawingSurface : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartDrawing(); }
  static void TearDownTestSuite() { EndDrawing(); }

  // The canvas starts in the tip colour, which no primitive here draws.
  Canvas canvas{40, 30, TipBackgroundColour};
  DrawSurface surface;
  void SetUp() override { InitSurface(surface, canvas.dc(), 40, 30); }
};

TEST_F(DrawingSurface, ToolkitValuesExist) {
  EXPECT_EQ(ScreenWidth, GetSystemMetrics(SM_CXFULLSCREEN));
  EXPECT_EQ(ScreenHeight, GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION));
  EXPECT_GT(ScreenWidth, 0);
  EXPECT_EQ(GetDeviceCaps(DisplayContext, TECHNOLOGY), DT_RASDISPLAY);
  struct { PenHandle pen; Colour colour; } pens[] = {
      {DarkGreyPen, DarkGreyColour}, {GreyPen, GreyColour},   {WhitePen, WhiteColour},
      {BackgroundPen, BackgroundColour}, {BlackPen, BlackColour}, {BluePen, BlueColour}};
  for (auto& p : pens) {
    LOGPEN description = {};
    ASSERT_EQ(GetObjectA(p.pen, sizeof description, &description), int(sizeof description));
    EXPECT_EQ(description.lopnStyle, UINT(PS_SOLID));
    EXPECT_EQ(description.lopnWidth.x, 1);
    EXPECT_EQ(description.lopnColor, p.colour);
  }
}

TEST_F(DrawingSurface, NewSurfaceLeavesTheContextAlone) {
  Canvas other(4, 4, WhiteColour);
  SetTextColor(other.dc(), Rgb(1, 2, 3));
  SetBkColor(other.dc(), Rgb(4, 5, 6));
  HGDIOBJ font = GetCurrentObject(other.dc(), OBJ_FONT);
  DrawSurface fresh;
  InitSurface(fresh, other.dc(), 4, 4);
  EXPECT_EQ(GetTextColor(other.dc()), Rgb(1, 2, 3));
  EXPECT_EQ(GetBkColor(other.dc()), Rgb(4, 5, 6));
  EXPECT_EQ(GetCurrentObject(other.dc(), OBJ_FONT), font);
  EXPECT_EQ(fresh.clip.right, 4);
  EXPECT_EQ(fresh.clip.bottom, 4);
}

TEST_F(DrawingSurface, CachedSettingsAreNotSentAgain) {
  // Black text is what a fresh context has: nothing is sent for it. To see
  // that, the context is changed behind the surface's back first.
  SetTextColor(canvas.dc(), Rgb(1, 2, 3));
  SetTextColour(surface, BlackColour);
  EXPECT_EQ(GetTextColor(canvas.dc()), Rgb(1, 2, 3));
  SetTextColour(surface, BlueColour);
  EXPECT_EQ(GetTextColor(canvas.dc()), BlueColour);

  SetSurfaceFont(surface, NormalFont);
  EXPECT_EQ(surface.lineHeight, NormalFont.lineHeight);
  HGDIOBJ stock = GetStockObject(SYSTEM_FONT);
  SelectObject(canvas.dc(), stock);
  SetSurfaceFont(surface, NormalFont);
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), stock);
  SetSurfaceFont(surface, BoldFont);
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), BoldFont.handle);

  SetPen(surface, BluePen);
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  SetPen(surface, BluePen);
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), GetStockObject(BLACK_PEN));
}

TEST_F(DrawingSurface, BlackBackgroundReachesAFreshContext) {
  // A fresh context fills white; the surface must not take black for
  // already set.
  SetBackColour(surface, BlackColour);
  FillRect(surface, 0, 0, 2, 2);
  EXPECT_EQ(canvas.At(1, 1), BlackColour);
  SetColours(surface, BlackColour, WhiteColour);
  FillRect(surface, 0, 0, 2, 2);
  EXPECT_EQ(canvas.At(1, 1), WhiteColour);
}

TEST_F(DrawingSurface, RestorePutsBackTheFirstReplacedObjects) {
  HGDIOBJ font = GetCurrentObject(canvas.dc(), OBJ_FONT);
  HGDIOBJ pen = GetCurrentObject(canvas.dc(), OBJ_PEN);
  SetSurfaceFont(surface, NormalFont);
  SetSurfaceFont(surface, BoldFont);
  SetPen(surface, WhitePen);
  SetPen(surface, GreyPen);
  RestoreSurface(surface);
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), font);
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), pen);
  // Selecting again after a restore reaches the context.
  SetSurfaceFont(surface, BoldFont);
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), BoldFont.handle);
  RestoreSurface(surface);
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), font);
}

TEST_F(DrawingSurface, FillsAreCutToClip) {
  SetSurfaceSize(surface, 6, 4);
  SetBackColour(surface, GreyColour);
  FillRect(surface, 4, 2, 20, 20);
  FillRect(surface, 6, 0, 9, 3);   // right of clip
  FillRect(surface, 1, 1, 1, 3);   // empty
  EXPECT_EQ(canvas.Map(0, 0, 8, 5),
            "........\n"
            "........\n"
            "....gg..\n"
            "....gg..\n"
            "........\n");
}

TEST_F(DrawingSurface, LinesRunFromTheSmallerEndAndLeaveOutTheLarger) {
  struct Case { bool horizontal; int a, at, b; const char* row; };
  // Clip 0..12 in both directions; the row or column 3 is drawn.
  const Case cases[] = {
      {true, 10, 3, 5, ".....kkkkk......"},
      {true, 5, 3, 10, ".....kkkkk......"},
      {true, -4, 3, 20, "kkkkkkkkkkkk...."},
      {true, 3, 12, 9, "................"},  // row 12 is outside clip
      {false, 10, 3, 5, ".....kkkkk......"},
      {false, -4, 3, 20, "kkkkkkkkkkkk...."},
      {false, 3, 15, 9, "................"},
  };
  for (const Case& c : cases) {
    canvas.Fill(TipBackgroundColour);
    DrawSurface lines;
    InitSurface(lines, canvas.dc(), 12, 12);
    SetPen(lines, BlackPen);
    if (c.horizontal) HorizontalLine(lines, c.a, c.at, c.b);
    else VerticalLine(lines, c.at, c.a, c.b);
    std::string row;
    int line = c.at == 12 || c.at == 15 ? 3 : c.at;
    for (int i = 0; i < 16; ++i)
      row += Canvas::Letter(c.horizontal ? canvas.At(i, line) : canvas.At(line, i));
    EXPECT_EQ(row, c.row) << (c.horizontal ? "horizontal " : "vertical ") << c.a << ".." << c.b;
    // Nothing beside the line.
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(c.horizontal ? canvas.At(i, line + 1) : canvas.At(line + 1, i),
                TipBackgroundColour);
    RestoreSurface(lines);
  }
}

TEST_F(DrawingSurface, RaisedFrame) {
  RaisedFrame(surface, 1, 1, 9, 7);
  EXPECT_EQ(canvas.Map(0, 0, 10, 8),
            "..........\n"
            ".bbbbbbbd.\n"
            ".bwwwwwgd.\n"
            ".bw....gd.\n"
            ".bw....gd.\n"
            ".bggggggd.\n"  // the grey bottom line starts one right of the left edge
            ".dddddddd.\n"
            "..........\n");
}

TEST_F(DrawingSurface, RaisedFrameIsCutToClip) {
  SetSurfaceSize(surface, 5, 4);
  RaisedFrame(surface, 1, 1, 9, 7);
  EXPECT_EQ(canvas.Map(0, 0, 10, 8),
            "..........\n"
            ".bbbb.....\n"
            ".bwww.....\n"
            ".bw.......\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n");
}

// An image whose pixel (x, y) has red x * 20 and green y * 20 and blue 7.
void NumberedImage(Image& image, int width, int height) {
  CreateImage32(image, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.SetPixel(x, y, MakePixel(x * 20, y * 20, 7, 0));
}

TEST_F(DrawingSurface, ImagesAreCopiedOpaqueFromTheRightSourceOffset) {
  Image image;
  NumberedImage(image, 6, 5);
  surface.clip = Rect{3, 2, 40, 30};
  DrawImage(surface, 1, 1, image);  // two columns left of clip, one row above
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 9; ++x) {
      bool inside = x >= 3 && x < 7 && y >= 2 && y < 6;
      Colour expected = inside ? Rgb((x - 1) * 20, (y - 1) * 20, 7) : TipBackgroundColour;
      EXPECT_EQ(canvas.At(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(DrawingSurface, EightBitImagesUseTheirColourTable) {
  Image image;
  CreateImage8(image, 3, 2, 2);
  const std::uint8_t table[8] = {0, 0, 255, 0, /**/ 255, 0, 0, 0};  // red, blue
  std::memcpy(image.ColourTable(), table, 8);
  image.StoredRow(0)[0] = 1;  // bottom row: blue, red, red
  image.StoredRow(0)[1] = 0;
  image.StoredRow(0)[2] = 0;
  image.StoredRow(1)[0] = 0;  // top row: red, red, blue
  image.StoredRow(1)[1] = 0;
  image.StoredRow(1)[2] = 1;
  DrawImage(surface, 2, 2, image);
  EXPECT_EQ(canvas.At(2, 2), Rgb(255, 0, 0));
  EXPECT_EQ(canvas.At(4, 2), Rgb(0, 0, 255));
  EXPECT_EQ(canvas.At(2, 3), Rgb(0, 0, 255));
  EXPECT_EQ(canvas.At(4, 3), Rgb(255, 0, 0));
}

TEST_F(DrawingSurface, CentredImageFillsItsMargins) {
  Image image;
  CreateImage32(image, 2, 2);
  FillGradient(image, BlackPixel, BlackPixel);
  SetBackColour(surface, GreyColour);
  DrawImageCentred(surface, 1, 1, image, 5, 7);
  EXPECT_EQ(canvas.Map(0, 0, 9, 7),
            ".........\n"
            ".ggggggg.\n"
            ".ggkkggg.\n"  // (1 + (7 - 2) / 2, 1 + (5 - 2) / 2)
            ".ggkkggg.\n"
            ".ggggggg.\n"
            ".ggggggg.\n"
            ".........\n");
}

TEST_F(DrawingSurface, Gradients) {
  SetBackColour(surface, BlueColour);
  GreyGradientHorizontal(surface, Rect{0, 0, 4, 2}, 0, 255);
  EXPECT_EQ(canvas.At(0, 0), Rgb(0, 0, 0));
  EXPECT_EQ(canvas.At(1, 1), Rgb(85, 85, 85));
  EXPECT_EQ(canvas.At(2, 0), Rgb(170, 170, 170));
  EXPECT_EQ(canvas.At(3, 1), Rgb(255, 255, 255));
  EXPECT_EQ(canvas.At(4, 0), TipBackgroundColour);
  EXPECT_EQ(GetBkColor(canvas.dc()), BlueColour);  // set back afterwards

  ColourGradientVertical(surface, Rect{10, 0, 12, 3}, Rgb(255, 0, 100), Rgb(0, 255, 200));
  EXPECT_EQ(canvas.At(10, 0), Rgb(255, 0, 100));
  EXPECT_EQ(canvas.At(11, 1), Rgb(128, 127, 150));  // 255 - 255 / 2, 0 + 255 / 2
  EXPECT_EQ(canvas.At(10, 2), Rgb(0, 255, 200));
  EXPECT_EQ(canvas.At(10, 3), TipBackgroundColour);

  // One pixel high: the first colour. Cut by clip: the rows keep the
  // colours of their place in the whole rectangle.
  GreyGradientVertical(surface, Rect{20, 5, 22, 6}, 40, 200);
  EXPECT_EQ(canvas.At(21, 5), Rgb(40, 40, 40));
  surface.clip = Rect{0, 12, 40, 30};
  GreyGradientVertical(surface, Rect{20, 10, 21, 15}, 0, 200);  // rows 10..14: 0, 50, 100, 150, 200
  EXPECT_EQ(canvas.At(20, 11), TipBackgroundColour);
  EXPECT_EQ(canvas.At(20, 12), Rgb(100, 100, 100));
  EXPECT_EQ(canvas.At(20, 14), Rgb(200, 200, 200));
  EXPECT_EQ(GetBkColor(canvas.dc()), BlueColour);
}

TEST_F(DrawingSurface, ExcludedRectanglesAreNotPainted) {
  SetSurfaceSize(surface, 6, 4);
  ExcludeRect(surface, Rect{1, 1, 3, 10});  // cut to clip: rows 1..3
  SetBackColour(surface, GreyColour);
  FillRect(surface, 0, 0, 40, 30);
  EXPECT_EQ(canvas.Map(0, 0, 7, 5),
            "gggggg.\n"
            "g..ggg.\n"
            "g..ggg.\n"
            "g..ggg.\n"
            ".......\n");
}

// Text is compared with the platform's own opaque, clipped output on a
// second canvas: the surface must only place and clip it.
TEST_F(DrawingSurface, TextIsOpaqueAndClipped) {
  Canvas expected(40, 30, TipBackgroundColour);
  const char text[] = "WgÄ";
  SetSurfaceFont(surface, NormalFont);
  SetColours(surface, BlueColour, GreyColour);
  surface.clip = Rect{0, 0, 14, 30};
  TextOut(surface, 2, 3, text, 3, Rect{4, 4, 30, 12});

  SelectObject(expected.dc(), NormalFont.handle);
  SetTextColor(expected.dc(), BlueColour);
  SetBkColor(expected.dc(), GreyColour);
  PlatformText(expected.dc(), 2, 3, RECT{4, 4, 14, 12}, text, 3);
  EXPECT_EQ(canvas.Map(0, 0, 40, 16), expected.Map(0, 0, 40, 16));
  // Ink inside, the fill at the corner, nothing outside rect cut to clip.
  int ink = 0;
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 14; ++x) ink += canvas.At(x, y) != GreyColour;
  EXPECT_GT(ink, 5);
  EXPECT_EQ(canvas.At(13, 11), GreyColour);
  EXPECT_EQ(canvas.At(14, 6), TipBackgroundColour);
  EXPECT_EQ(canvas.At(3, 6), TipBackgroundColour);
}

// The ink of a long line ends where the width table says it does: the last
// glyph's ink, measured alone by the platform, is placed at the sum of the
// widths before it.
TEST_F(DrawingSurface, TheInkOfALongLineEndsAtItsMeasuredWidth) {
  std::string line;
  while (line.size() < 500) line += "C:\\Programme\\Größere Beispielfirma\\Werkzeuge 1.024 WMi\\";
  line.resize(500);
  line.back() = 'W';
  for (const Font* font : {&NormalFont, &BoldFont}) {
    const int width = TextWidth(*font, line.c_str(), line.size());
    Canvas wide(width + 40, 20, WhiteColour);
    DrawSurface onWide;
    InitSurface(onWide, wide.dc(), width + 40, 20);
    SetSurfaceFont(onWide, *font);
    SetColours(onWide, BlackColour, WhiteColour);
    TextOut(onWide, 10, 2, line.c_str(), line.size(), Rect{0, 0, width + 40, 20});
    auto inkColumns = [](const Canvas& canvas, int columns, int& first, int& last) {
      first = -1;
      last = -1;
      for (int x = 0; x < columns; ++x)
        for (int y = 0; y < 20; ++y)
          if (canvas.At(x, y) != WhiteColour) {
            if (first < 0) first = x;
            last = x;
            break;
          }
    };
    int first, last;
    inkColumns(wide, width + 40, first, last);
    // One 'C' and one 'W' drawn alone by the platform at x = 10.
    Canvas single(60, 20, WhiteColour);
    SelectObject(single.dc(), font->handle);
    ExtTextOutA(single.dc(), 10, 2, 0, nullptr, "C", 1, nullptr);
    int cFirst, cLast;
    inkColumns(single, 60, cFirst, cLast);
    single.Fill(WhiteColour);
    ExtTextOutA(single.dc(), 10, 2, 0, nullptr, "W", 1, nullptr);
    int wFirst, wLast;
    inkColumns(single, 60, wFirst, wLast);
    RestoreSurface(onWide);
    const int lastStart = width - font->widths['W'];
    EXPECT_EQ(first, cFirst);
    EXPECT_LE(std::abs(last - (wLast + lastStart)), 1) << "measured " << width << " px";
  }
}

TEST_F(DrawingSurface, TextInRectIsCentredVertically) {
  Canvas expected(40, 30, TipBackgroundColour);
  SetSurfaceFont(surface, NormalFont);
  TextInRect(surface, 3, "Hallo", Rect{2, 4, 38, 24}, 5);  // y = 4 + (20 - 13) / 2
  SelectObject(expected.dc(), NormalFont.handle);
  PlatformText(expected.dc(), 5, 4 + (20 - NormalFont.lineHeight) / 2, RECT{2, 4, 38, 24},
               "Hallo", 5);
  EXPECT_EQ(canvas.Map(0, 0, 40, 30), expected.Map(0, 0, 40, 30));
}

TEST_F(DrawingSurface, CaptionsAreCentredBlackOnWhite) {
  Canvas expected(40, 30, TipBackgroundColour);
  SetColours(surface, BlueColour, GreyColour);
  DrawCaptionText(surface, Rect{2, 2, 38, 20}, "OK");
  SelectObject(expected.dc(), NormalFont.handle);
  int x = 2 + (36 - TextWidth(NormalFont, "OK")) / 2;
  PlatformText(expected.dc(), x, 2 + (18 - 13) / 2, RECT{2, 2, 38, 20}, "OK", 2);
  EXPECT_EQ(canvas.Map(0, 0, 40, 30), expected.Map(0, 0, 40, 30));

  // Wider than its rectangle: it starts at the left edge, not before it.
  canvas.Fill(TipBackgroundColour);
  expected.Fill(TipBackgroundColour);
  const char* longText = "Installationsverzeichnis";
  DrawCaptionText(surface, Rect{4, 2, 20, 20}, longText);
  PlatformText(expected.dc(), 4, 2 + (18 - 13) / 2, RECT{4, 2, 20, 20}, longText,
               std::strlen(longText));
  EXPECT_EQ(canvas.Map(0, 0, 40, 30), expected.Map(0, 0, 40, 30));

  canvas.Fill(TipBackgroundColour);
  DrawCaptionText(surface, Rect{2, 2, 38, 20}, nullptr);
  EXPECT_EQ(canvas.At(5, 5), TipBackgroundColour);
}

TEST_F(DrawingSurface, ViewCaptionsGoToTheirWindowsSurface) {
  Canvas expected(40, 30, TipBackgroundColour);
  ViewHost host;
  InitSurface(host.surface, canvas.dc(), 40, 30);
  Group root;
  root.host = &host;
  View child;
  child.parent = &root;
  child.x = 3, child.y = 4, child.width = 30, child.height = 16;
  DrawCaption(child, "Ja");
  DrawSurface reference;
  InitSurface(reference, expected.dc(), 40, 30);
  DrawCaptionText(reference, Rect{3, 4, 33, 20}, "Ja");
  EXPECT_EQ(canvas.Map(0, 0, 40, 30), expected.Map(0, 0, 40, 30));
  EXPECT_EQ(canvas.At(4, 5), WhiteColour);

  View orphan;  // in no window: nothing to draw into
  orphan.width = orphan.height = 10;
  DrawCaption(orphan, "Ja");
  RestoreSurface(host.surface);
  RestoreSurface(reference);
}

}  // namespace
