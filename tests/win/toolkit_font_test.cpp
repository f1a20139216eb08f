// Fonts and glyph atlases against the platform under Wine: the standard
// Tahoma fonts, measured widths against the platform's own text extents, the
// logical font fields, and the atlas's pixels against the platform drawing
// the same character.
#include <gtest/gtest.h>

#include <cstring>

#include "base/windows_api.h"
#include "toolkit/glyph_atlas.h"
#include "images/image.h"
#include "toolkit/draw_surface.h"
#include "toolkit/font.h"

namespace {

class DrawingFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartDrawing(); }
  static void TearDownTestSuite() { EndDrawing(); }
};

LOGFONTA Description(const Font& font) {
  LOGFONTA description = {};
  EXPECT_EQ(GetObjectA(font.handle, sizeof description, &description), int(sizeof description));
  return description;
}

TEST_F(DrawingFonts, StandardFontsAreTahoma) {
  struct { const Font& font; int style; LONG weight; } fonts[] = {
      {NormalFont, FontStyleNormal, 400}, {BoldFont, FontStyleBold, 700}};
  for (auto& f : fonts) {
    FontInfo info = GetFontInfo(f.font);
    EXPECT_STREQ(info.name, "Tahoma");
    EXPECT_EQ(info.size, 8);
    EXPECT_EQ(info.style, f.style);
    EXPECT_EQ(info.quality, FontQuality);
    EXPECT_EQ(Description(f.font).lfHeight, -11);

    // The face the platform resolved, not only the one asked for.
    HGDIOBJ previous = SelectObject(DisplayContext, f.font.handle);
    char face[64] = {};
    GetTextFaceA(DisplayContext, sizeof face, face);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(DisplayContext, &metrics);
    SelectObject(DisplayContext, previous);
    EXPECT_STREQ(face, "Tahoma");
    EXPECT_EQ(metrics.tmWeight, f.weight);
    EXPECT_EQ(f.font.lineHeight, 13);
    EXPECT_EQ(f.font.averageWidth, metrics.tmAveCharWidth);
  }
}

TEST_F(DrawingFonts, WidthsAgreeWithThePlatformsExtents) {
  const char* texts[] = {"Installieren", "Größe: 1.024 KB", "WWW iii", "Übernehmen…"};
  for (const Font* font : {&NormalFont, &BoldFont}) {
    HGDIOBJ previous = SelectObject(DisplayContext, font->handle);
    for (const char* text : texts) {
      SIZE extent = {};
      GetTextExtentPoint32A(DisplayContext, text, int(std::strlen(text)), &extent);
      EXPECT_EQ(TextWidth(*font, text, std::strlen(text)), extent.cx) << text;
    }
    SelectObject(DisplayContext, previous);
  }
}

TEST_F(DrawingFonts, LogicalFontFields) {
  struct Case { int size, style; LONG height, weight; BYTE italic, underline; int infoStyle; };
  const Case cases[] = {
      {10, FontStyleNormal, -13, 400, 0, 0, 2},
      {12, FontStyleLight | FontStyleItalic, -16, 200, 1, 0, 1 | FontStyleItalic},
      {9, FontStyleBold | FontStyleUnderline, -12, 700, 0, 1, 3},
      {8, FontStyleDefault, -11, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    Font font;
    CreateFont(font, nullptr, "Tahoma", c.size, c.style, 3);
    ASSERT_NE(font.handle, nullptr);
    LOGFONTA description = Description(font);
    EXPECT_EQ(description.lfHeight, c.height) << c.size;
    EXPECT_EQ(description.lfWeight, c.weight) << c.size;
    EXPECT_EQ(description.lfItalic, c.italic);
    EXPECT_EQ(description.lfUnderline, c.underline);
    EXPECT_EQ(description.lfQuality, 3);
    EXPECT_EQ(description.lfCharSet, 0);
    EXPECT_EQ(description.lfWidth, 0);
    EXPECT_EQ(GetFontInfo(font).style, c.infoStyle);
    EXPECT_GT(font.lineHeight, 0);
    HFONT handle = font.handle;
    DestroyFont(font);
    EXPECT_EQ(font.handle, nullptr);
    EXPECT_EQ(GetObjectType(handle), 0u);  // deleted
  }
}

TEST_F(DrawingFonts, HeightFollowsTheContextsResolution) {
  HDC memory = CreateCompatibleDC(DisplayContext);
  Font font;
  CreateFont(font, memory, "Tahoma", 10, FontStyleNormal, FontQuality);
  EXPECT_EQ(Description(font).lfHeight, -MulDiv(10, GetDeviceCaps(memory, LOGPIXELSY), 72));
  // Measuring left the context's own font in place.
  EXPECT_EQ(GetCurrentObject(memory, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  DestroyFont(font);
  DeleteDC(memory);
}

class DrawingAtlas : public DrawingFonts {
 protected:
  void TearDown() override { FreeAtlas(atlas); }
  GlyphAtlas atlas;
};

TEST_F(DrawingAtlas, HoldsEveryCharacterInItsCell) {
  InitAtlas(atlas);
  SetAtlasFont(atlas, NormalFont);
  int widest = 0;
  for (int c = 0; c < 256; ++c) widest = std::max(widest, int(NormalFont.widths[c]));
  EXPECT_EQ(atlas.cellWidth, widest + 5);
  ASSERT_FALSE(atlas.image.Empty());
  EXPECT_EQ(atlas.image.BitsPerPixel(), 8u);
  EXPECT_EQ(atlas.image.Width(), 16 * atlas.cellWidth);
  EXPECT_EQ(atlas.image.Height(), 16 * 13);

  // Each cell, read from the image, holds the coverage of the platform
  // drawing that one character alone black on white at one pixel from the
  // cell's left edge: no glyph reaches into a neighbouring cell.
  HDC memory = CreateCompatibleDC(DisplayContext);
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof info.bmiHeader, atlas.cellWidth, -13, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP cell = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previousBitmap = SelectObject(memory, cell);
  HGDIOBJ previousFont = SelectObject(memory, NormalFont.handle);
  for (int ch = 0; ch < 256; ++ch) {
    RECT all{0, 0, atlas.cellWidth, 13};
    char text = char(ch);
    ExtTextOutA(memory, 1, 0, ETO_OPAQUE | ETO_CLIPPED, &all, &text, 1, nullptr);
    GdiFlush();
    int ink = 0, mismatches = 0;
    for (int y = 0; y < 13; ++y) {
      const std::uint8_t* atlasRow =
          atlas.image.StoredRow(atlas.image.Height() - 1 - ((ch / 16) * 13 + y));
      for (int x = 0; x < atlas.cellWidth; ++x) {
        COLORREF platform = GetPixel(memory, x, y);
        const int coverage = atlasRow[(ch % 16) * atlas.cellWidth + x];
        mismatches +=
            coverage != GlyphCoverage(GetBValue(platform), GetGValue(platform), GetRValue(platform));
        ink += platform != WhiteColour;
      }
    }
    EXPECT_EQ(mismatches, 0) << "character " << ch;
    if (ch == 'A' || ch == 'g' || ch == 'W' || ch == 0xC4 /* Ä */) {
      EXPECT_GT(ink, 4) << "character " << ch;
    }
  }
  SelectObject(memory, previousFont);
  SelectObject(memory, previousBitmap);
  DeleteObject(cell);
  DeleteDC(memory);
}

TEST_F(DrawingAtlas, IsRebuiltOnlyForAnotherFont) {
  SetAtlasFont(atlas, NormalFont);
  const std::uint8_t* built = atlas.image.Block();
  SetAtlasFont(atlas, NormalFont);
  EXPECT_EQ(atlas.image.Block(), built);
  SetAtlasFont(atlas, BoldFont);
  EXPECT_EQ(atlas.font.handle, BoldFont.handle);
  int widest = 0;
  for (int c = 0; c < 256; ++c) widest = std::max(widest, int(BoldFont.widths[c]));
  EXPECT_EQ(atlas.cellWidth, widest + 5);
  EXPECT_EQ(AtlasTextWidth(atlas, "Weiter"), TextWidth(BoldFont, "Weiter"));
  EXPECT_EQ(AtlasTextWidth(atlas, nullptr), 0);
}

// Each covered pixel of text drawn into a transparent image has the coverage
// of the atlas pixel at the same offset in its character's cell as alpha.
// Returns how many pixels are partly covered.
int CheckCoverage(const GlyphAtlas& atlas, const char* text, int x0, int y0) {
  const Font& font = atlas.font;
  const int lineHeight = font.lineHeight;
  Image target;
  CreateImage32(target, 120, lineHeight + 4);
  FillGradient(target, 0, 0);
  DrawTextIntoImage(atlas, x0, y0, target, text, BlackPixel);
  int partial = 0;
  for (int y = 0; y < target.Height(); ++y) {
    for (int x = 0; x < target.Width(); ++x) {
      int expected = 0;
      int left = x0;
      for (const char* c = text; *c; left += font.widths[static_cast<unsigned char>(*c)], ++c) {
        int ch = static_cast<unsigned char>(*c);
        int dx = x - left, dy = y - y0;
        if (dx < 0 || dx > font.widths[ch] + 1 || dy < 0 || dy >= lineHeight) continue;
        const std::uint8_t* p =
            atlas.image.StoredRow(atlas.image.Height() - 1 - ((ch / 16) * lineHeight + dy)) +
            (ch % 16) * atlas.cellWidth + dx;
        // A character blends over the edge columns of the one before it;
        // black over black keeps the larger coverage.
        expected = std::max(expected, int(*p));
      }
      EXPECT_EQ(PixelAlpha(target.Pixel(x, y)), expected) << x << "," << y;
      EXPECT_EQ(target.Pixel(x, y) & 0xFFFFFF, 0u);
      partial += expected > 0 && expected < 255;
    }
  }
  return partial;
}

TEST_F(DrawingAtlas, TextIntoImageTakesItsCoverageFromTheAtlas) {
  SetAtlasFont(atlas, NormalFont);
  CheckCoverage(atlas, "Ag Wü", 2, 1);
  // Wine renders Tahoma at 8 points without grey levels; at a larger size
  // the grey levels of anti-aliasing must reach the image.
  Font large;
  CreateFont(large, nullptr, "Tahoma", 16, FontStyleNormal, FontQuality);
  SetAtlasFont(atlas, large);
  EXPECT_GT(CheckCoverage(atlas, "Ag", 2, 1), 0) << "anti-aliased";
  FreeAtlas(atlas);
  DestroyFont(large);
}

TEST_F(DrawingAtlas, TextOverOpaqueImagesAndBeyondTheEdge) {
  SetAtlasFont(atlas, NormalFont);
  Image target;
  CreateImage32(target, 30, 13);
  FillGradient(target, WhitePixel, WhitePixel);
  DrawTextIntoImage(atlas, 30, 0, target, "Abbrechen", BlackPixel);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(target.Pixel(x, y), WhitePixel);

  // Cut on the left: only a tail of the text reaches the image.
  DrawTextIntoImage(atlas, -20, 0, target, "Abbrechen", MakePixel(200, 0, 0));
  int red = 0, left = 30;
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 30; ++x) {
      PixelValue p = target.Pixel(x, y);
      EXPECT_EQ(PixelAlpha(p), 255);  // opaque stays opaque
      if (p != WhitePixel) {
        ++red;
        left = std::min(left, x);
        EXPECT_GE(PixelRed(p), PixelGreen(p));
        EXPECT_EQ(PixelGreen(p), PixelBlue(p));
      }
    }
  EXPECT_GT(red, 10);
  EXPECT_EQ(left, 0);
}

}  // namespace
