// The platform-free rules of the drawing layer: colour forms, font sizes and
// styles, text widths, the clipping geometry of the primitives, and text into
// images from a hand-made glyph atlas.
#include <gtest/gtest.h>

#include <cstring>

#include "toolkit/glyph_atlas.h"
#include "toolkit/colours.h"
#include "toolkit/draw_surface.h"
#include "toolkit/font.h"

namespace {

TEST(DrawingColours, ColourAndPixelForms) {
  EXPECT_EQ(Rgb(1, 2, 3), 0x00030201u);
  EXPECT_EQ(Rgba(1, 2, 3, 4), 0x04030201u);
  EXPECT_EQ(ColourToPixel(Rgb(1, 2, 3)), 0xFF010203u);
  EXPECT_EQ(ColourToPixel(Rgba(1, 2, 3, 4)), 0xFF010203u);
  EXPECT_EQ(PixelToColour(0x80010203u), Rgb(1, 2, 3));
  EXPECT_EQ(BackgroundPixel, 0xFFDBDBDBu);
  EXPECT_EQ(OrangeRedPixel, 0xFFFF4000u);
  const std::uint8_t violet[4] = {170, 0, 255, 255};
  PixelValue stored;
  std::memcpy(&stored, violet, 4);
  EXPECT_EQ(stored, VioletPixel);
}

TEST(DrawingColours, GradientSteps) {
  struct Case { int first, second, index, count, expected; };
  const Case cases[] = {
      {0, 255, 0, 4, 0}, {0, 255, 1, 4, 85}, {0, 255, 3, 4, 255},
      {255, 0, 1, 4, 170},  // falling: truncation toward zero of a negative step
      {200, 100, 1, 3, 150}, {100, 200, 1, 4, 133},
      {77, 10, 0, 1, 77},  // one step: the first value
  };
  for (const Case& c : cases)
    EXPECT_EQ(GradientValue(c.first, c.second, c.index, c.count), c.expected)
        << c.first << "->" << c.second << " at " << c.index << "/" << c.count;
}

TEST(DrawingFonts, HeightWeightAndStyleRules) {
  EXPECT_EQ(FontHeightForSize(10, 120), -17);
  EXPECT_EQ(FontHeightForSize(10, 0), -13);
  EXPECT_EQ(FontHeightForSize(8, 0), -11);
  EXPECT_EQ(FontHeightForSize(8, 96), -11);
  EXPECT_EQ(FontHeightForSize(9, 72), -9);
  EXPECT_EQ(FontSizeForHeight(-11), 8);
  EXPECT_EQ(FontSizeForHeight(-13), 9);

  EXPECT_EQ(FontWeightForStyle(0), 0);
  EXPECT_EQ(FontWeightForStyle(1), 200);
  EXPECT_EQ(FontWeightForStyle(2 | FontStyleItalic), 400);
  EXPECT_EQ(FontWeightForStyle(3 | FontStyleUnderline), 700);
  EXPECT_EQ(FontStyleForWeight(0, false), 1);
  EXPECT_EQ(FontStyleForWeight(200, false), 1);
  EXPECT_EQ(FontStyleForWeight(201, false), 2);
  EXPECT_EQ(FontStyleForWeight(400, true), 2 | FontStyleItalic);
  EXPECT_EQ(FontStyleForWeight(401, false), 3);
}

TEST(DrawingFonts, TextWidthSumsTheTable) {
  Font font;
  font.widths[int('a')] = 5;
  font.widths[int('b')] = 7;
  font.widths[0xFC] = 9;  // ü: codes above 127 index the table as unsigned
  EXPECT_EQ(TextWidth(font, "ab\xFC", 3), 21);
  EXPECT_EQ(TextWidth(font, "abab", 2), 12);
  EXPECT_EQ(TextWidth(font, "ab\xFC"), 21);
  EXPECT_EQ(TextWidth(font, nullptr), 0);
}

TEST(DrawingGeometry, SpansAreOrderedAndCut) {
  struct Case { int from, to, clipFrom, clipTo; bool drawn; int cutFrom, cutTo; };
  const Case cases[] = {
      {10, 5, 0, 100, true, 5, 10},   // reversed ends are put in order
      {5, 10, 0, 100, true, 5, 10},
      {-5, 50, 0, 20, true, 0, 20},
      {5, 5, 0, 100, false, 0, 0},    // empty
      {30, 40, 0, 20, false, 0, 0},   // right of clip
      {-9, 0, 0, 20, false, 0, 0},    // ends where clip starts
  };
  for (const Case& c : cases) {
    int from = c.from, to = c.to;
    ASSERT_EQ(CutSpan(from, to, c.clipFrom, c.clipTo), c.drawn) << c.from << ".." << c.to;
    if (c.drawn) {
      EXPECT_EQ(from, c.cutFrom);
      EXPECT_EQ(to, c.cutTo);
    }
  }
}

TEST(DrawingGeometry, ImageCopyCountsSourceRowsFromTheBottom) {
  ImageCopy copy;
  // 10 x 8 image at (-3, -2) under clip (0, 0, 100, 100): the visible part
  // starts 3 columns in; its lowest stored row is the picture's bottom row.
  ASSERT_TRUE(CutImageCopy(-3, -2, 10, 8, Rect{0, 0, 100, 100}, copy));
  EXPECT_EQ(copy.target.left, 0);
  EXPECT_EQ(copy.target.top, 0);
  EXPECT_EQ(copy.target.right, 7);
  EXPECT_EQ(copy.target.bottom, 6);
  EXPECT_EQ(copy.sourceX, 3);
  EXPECT_EQ(copy.sourceY, 0);
  // Cut at the bottom: the copy starts higher up in the stored rows.
  ASSERT_TRUE(CutImageCopy(5, 5, 10, 8, Rect{0, 0, 12, 10}, copy));
  EXPECT_EQ(copy.target.right, 12);
  EXPECT_EQ(copy.target.bottom, 10);
  EXPECT_EQ(copy.sourceX, 0);
  EXPECT_EQ(copy.sourceY, 3);
  EXPECT_FALSE(CutImageCopy(-10, 0, 10, 8, Rect{0, 0, 12, 10}, copy));
}

TEST(DrawingGeometry, CentredImageAndMargins) {
  CentredImage placed = CentreImage(10, 20, 11, 9, 4, 2);
  EXPECT_EQ(placed.x, 13);  // 10 + 7 / 2
  EXPECT_EQ(placed.y, 23);  // 20 + 7 / 2
  // The margins and the image tile the box exactly.
  int covered[9][11] = {};
  for (const Rect& m : placed.margins)
    for (int y = m.top; y < m.bottom; ++y)
      for (int x = m.left; x < m.right; ++x) ++covered[y - 20][x - 10];
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) ++covered[placed.y - 20 + y][placed.x - 10 + x];
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 11; ++x) EXPECT_EQ(covered[y][x], 1) << x << "," << y;

  // A larger image is not moved up or left.
  placed = CentreImage(10, 20, 4, 4, 9, 7);
  EXPECT_EQ(placed.x, 10);
  EXPECT_EQ(placed.y, 20);
  for (const Rect& m : placed.margins) EXPECT_TRUE(m.IsEmpty());
}

TEST(DrawingGeometry, IntersectClip) {
  Rect rect{-5, 2, 50, 8};
  EXPECT_TRUE(IntersectClip(rect, Rect{0, 0, 20, 20}));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 20);
  EXPECT_EQ(rect.top, 2);
  EXPECT_EQ(rect.bottom, 8);
  Rect outside{30, 2, 50, 8};
  EXPECT_FALSE(IntersectClip(outside, Rect{0, 0, 20, 20}));
}

// An atlas of a font whose characters are all 2 wide and 3 high (cells of
// 7 x 3), bare except the cell of 'A', which has one pixel fully and one
// half covered.
class HandMadeAtlas : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(atlas.font.widths, 2, sizeof atlas.font.widths);
    atlas.font.lineHeight = 3;
    atlas.cellWidth = 7;
    CreateImage8(atlas.image, 16 * 7, 16 * 3, 0);
    for (int r = 0; r < atlas.image.Height(); ++r)
      std::memset(atlas.image.StoredRow(r), 0, atlas.image.Stride());
    SetCoverage('A', 1, 1, 255);
    SetCoverage('A', 3, 2, 127);
  }

  void SetCoverage(int ch, int dx, int dy, int coverage) {
    int x = (ch % 16) * 7 + dx;
    int y = (ch / 16) * 3 + dy;
    atlas.image.StoredRow(atlas.image.Height() - 1 - y)[x] = std::uint8_t(coverage);
  }

  // The picture of target as hex alpha digits, '.' for untouched pixels.
  static std::string Alphas(const Image& target) {
    std::string picture;
    for (int y = 0; y < target.Height(); ++y) {
      for (int x = 0; x < target.Width(); ++x) {
        PixelValue p = target.Pixel(x, y);
        picture += p == 0 ? '.' : "0123456789ABCDEF"[PixelAlpha(p) >> 4];
      }
      picture += '\n';
    }
    return picture;
  }

  GlyphAtlas atlas;
};

TEST_F(HandMadeAtlas, CoverageFromTheStoredBytes) {
  EXPECT_EQ(GlyphCoverage(255, 255, 255), 0);
  EXPECT_EQ(GlyphCoverage(0, 0, 0), 255);
  EXPECT_EQ(GlyphCoverage(128, 128, 128), 127);
  EXPECT_EQ(GlyphCoverage(0, 255, 255), 255 - (72 * 255 + 7 * 255) / 100);
}

TEST_F(HandMadeAtlas, TextIsBlendedAtItsCoverage) {
  Image target;
  CreateImage32(target, 8, 4);
  FillGradient(target, 0, 0);
  DrawTextIntoImage(atlas, 0, 0, target, "A", 0xFF102030u);
  EXPECT_EQ(target.Pixel(1, 1), 0xFF102030u);  // full coverage on transparent
  EXPECT_EQ(target.Pixel(3, 2), 0x7F102030u);  // the grey pixel at coverage 127
  EXPECT_EQ(Alphas(target),
            "........\n"
            ".F......\n"
            "...7....\n"
            "........\n");
}

TEST_F(HandMadeAtlas, TextIsCutAtTheImageEdges) {
  struct Case { int x, y; const char* text; const char* picture; };
  const Case cases[] = {
      // Left of the image: the glyph's own column 1 lands on column 0.
      {-1, 0, "A", "........\nF.......\n..7.....\n........\n"},
      // Above: the glyph's row 2 lands on row 0 (two rows left: first < last).
      {0, -1, "A", ".F......\n...7....\n........\n........\n"},
      // The second A starts at column 2 after an advance of 2.
      {0, 1, "AA", "........\n........\n.F.F....\n...7.7..\n"},
      // A text at the right edge draws nothing and stops.
      {8, 0, "AAAA", "........\n........\n........\n........\n"},
      // The last character starts one column before the edge: one column is
      // not a covered area, so it is not drawn.
      {7, 0, "A", "........\n........\n........\n........\n"},
  };
  for (const Case& c : cases) {
    Image target;
    CreateImage32(target, 8, 4);
    FillGradient(target, 0, 0);
    DrawTextIntoImage(atlas, c.x, c.y, target, c.text, BlackPixel);
    EXPECT_EQ(Alphas(target), c.picture) << c.x << "," << c.y << " " << c.text;
  }
}

TEST_F(HandMadeAtlas, NothingFromAnAtlasThatDoesNotMatchItsFont) {
  Image target;
  CreateImage32(target, 8, 4);
  FillGradient(target, 0, 0);
  atlas.font.lineHeight = 30;  // cells would reach below the atlas image
  DrawTextIntoImage(atlas, 0, 0, target, "A", BlackPixel);
  EXPECT_EQ(Alphas(target), "........\n........\n........\n........\n");
  EXPECT_EQ(AtlasTextWidth(atlas, "AAA"), 6);
  EXPECT_EQ(AtlasTextWidth(atlas, nullptr), 0);
}

}  // namespace
