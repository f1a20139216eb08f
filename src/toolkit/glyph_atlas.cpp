// Text into images through a glyph atlas: pure pixel work on the atlas that
// SetAtlasFont (glyph_atlas_win.cpp) built.
#include "toolkit/glyph_atlas.h"

#include <algorithm>

void InitAtlas(GlyphAtlas& atlas) {
  FreeImage(atlas.image);
  atlas.cellWidth = 0;
  atlas.font = Font{};
}

void FreeAtlas(GlyphAtlas& atlas) { InitAtlas(atlas); }

int AtlasTextWidth(const GlyphAtlas& atlas, const char* text) {
  return TextWidth(atlas.font, text);
}

void DrawTextIntoImage(const GlyphAtlas& atlas, int x, int y, Image& target, const char* text,
                       PixelValue colour) {
  if (!text || target.Empty() || target.BitsPerPixel() != 32) return;
  const Image& cells = atlas.image;
  const int lineHeight = atlas.font.lineHeight;
  // An atlas that was never built, or whose build failed, has no cells for
  // the font's measures; drawing from it would read outside its rows.
  if (cells.Empty() || cells.BitsPerPixel() != 8 || lineHeight <= 0 ||
      cells.Width() != 16 * atlas.cellWidth || cells.Height() != 16 * lineHeight)
    return;
  const int targetWidth = target.Width();
  const int targetHeight = target.Height();
  const PixelValue tint = colour & 0x00FFFFFFu;

  for (; *text && x < targetWidth; ++text) {
    const int ch = static_cast<unsigned char>(*text);
    const int width = atlas.font.widths[ch];
    // Two columns beyond the advance width: anti-aliased edges and italic
    // overhang reach into the next character's space (the cell has room).
    const int firstColumn = std::max(x, 0);
    const int lastColumn = std::min(x + width + 1, targetWidth - 1);
    const int firstRow = std::max(y, 0);
    const int lastRow = std::min(y + lineHeight - 1, targetHeight - 1);
    if (firstColumn < lastColumn && firstRow < lastRow) {
      const int cellLeft = (ch % 16) * atlas.cellWidth - x;
      const int cellTop = (ch / 16) * lineHeight - y;
      for (int ty = firstRow; ty <= lastRow; ++ty) {
        const std::uint8_t* atlasRow = cells.StoredRow(cells.Height() - 1 - (cellTop + ty));
        for (int tx = firstColumn; tx <= lastColumn; ++tx) {
          const PixelValue coverage = atlasRow[cellLeft + tx];
          BlendColour(PixelAt(target, tx, ty), tint | coverage << 24);
        }
      }
    }
    x += width;
  }
}
