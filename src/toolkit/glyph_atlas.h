// Glyph atlases: all 256 characters of a font rendered once, 16 cells by 16
// cells, so that text is drawn into memory images anti-aliased with one
// lookup and one blend per pixel and without the platform. A cell is
// cellWidth wide (the widest character plus 5) and lineHeight high; character
// code c sits in cell (c mod 16, c div 16), drawn black on white one pixel
// from the cell's left edge. The atlas keeps what drawing needs of it, each
// pixel's coverage: an 8-bit image without colour table, 0 where the paper
// shows, 255 where the ink covers the pixel.
#pragma once

#include <cstdint>

#include "images/image.h"
#include "toolkit/font.h"

struct GlyphAtlas {
  Image image;
  std::int32_t cellWidth = 0;
  // A copy of the font's record; the atlas does not own the handle.
  Font font;
};

void InitAtlas(GlyphAtlas& atlas);
void FreeAtlas(GlyphAtlas& atlas);

// Rebuilds the atlas for font unless it already holds that font handle.
void SetAtlasFont(GlyphAtlas& atlas, const Font& font);

// The width of a zero-terminated text in the atlas's font; 0 for nil.
int AtlasTextWidth(const GlyphAtlas& atlas, const char* text);

// Draws the zero-terminated text into a 32-bit image with its top-left at
// (x, y), each pixel blended with colour at the atlas's coverage; stops at
// the first character that starts at or right of the image's right edge.
void DrawTextIntoImage(const GlyphAtlas& atlas, int x, int y, Image& target, const char* text,
                       PixelValue colour);

// How much of a pixel a glyph covers, from the bytes (blue, green, red) of
// the pixel the platform drew black on white: 0 for white, 255 for black.
constexpr int GlyphCoverage(int byte0, int byte1, int byte2) {
  return 255 - (21 * byte0 + 72 * byte1 + 7 * byte2) / 100;
}
