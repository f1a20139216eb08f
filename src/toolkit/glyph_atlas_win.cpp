// Building a glyph atlas with GDI: each row of 16 cells drawn opaque with one
// call into a one-row 32-bit bitmap, and its pixels turned into coverage.
#include "toolkit/glyph_atlas.h"

#include <algorithm>
#include <iterator>

#include "base/windows_api.h"
#include "toolkit/draw_surface.h"
#include "toolkit/gdi_objects.h"

namespace {

// Draws the 16 rows of cells one after another into a bitmap as wide as the
// atlas and one cell high, and keeps only each pixel's coverage: the atlas
// never holds the whole picture in colour, nor does the platform hold a
// bitmap of the whole atlas. The image stays empty when the platform fails.
void BuildAtlas(GlyphAtlas& atlas, HDC reference) {
  const int lineHeight = atlas.font.lineHeight;
  const int width = 16 * atlas.cellWidth;
  MemoryContext memory(reference);
  if (!memory) return;
  BITMAPINFO description = {};
  // Top-down rows, so that picture row y is stored row y.
  description.bmiHeader = {sizeof description.bmiHeader, width, -lineHeight, 1, 32, BI_RGB,
                           0, 0, 0, 0, 0};
  void* bits = nullptr;
  BitmapObject bitmap(
      CreateDIBSection(memory.get(), &description, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return;
  CreateImage8(atlas.image, width, 16 * lineHeight, 0);
  ObjectSelection selected(memory.get(), bitmap.get());
  DrawSurface surface;
  InitSurface(surface, memory.get(), width, lineHeight);
  SetSurfaceFont(surface, atlas.font);
  // The context's default colours, black text on white, are left in force.
  // Every character advances by a whole cell, so that each starts one pixel
  // from its cell's left edge; the cells are wider than any character by
  // more than the ink a glyph of these fonts puts beside its advance.
  INT advances[16];
  std::fill(std::begin(advances), std::end(advances), INT(atlas.cellWidth));
  const RECT line{0, 0, width, lineHeight};
  for (int row = 0; row < 16; ++row) {
    char characters[16];
    for (int column = 0; column < 16; ++column) characters[column] = char(row * 16 + column);
    if (!ExtTextOutA(memory.get(), 1, 0, ETO_OPAQUE | ETO_CLIPPED, &line, characters, 16, advances)) {
      FreeImage(atlas.image);
      break;
    }
    // The drawing is complete in the bitmap's memory before it is read.
    GdiFlush();
    for (int y = 0; y < lineHeight; ++y) {
      const auto* drawn = static_cast<const std::uint8_t*>(bits) + std::size_t(y) * width * 4;
      std::uint8_t* coverage = atlas.image.StoredRow(16 * lineHeight - 1 - (row * lineHeight + y));
      for (int x = 0; x < width; ++x, drawn += 4)
        coverage[x] = std::uint8_t(GlyphCoverage(drawn[0], drawn[1], drawn[2]));
    }
  }
  RestoreSurface(surface);
}

}  // namespace

void SetAtlasFont(GlyphAtlas& atlas, const Font& font) {
  if (font.handle == atlas.font.handle) return;
  atlas.font = font;
  FreeImage(atlas.image);
  atlas.cellWidth = *std::max_element(font.widths, font.widths + 256) + 5;
  if (!font.handle || font.lineHeight <= 0) return;
  if (DisplayContext) {
    BuildAtlas(atlas, DisplayContext);
  } else {
    HDC screen = GetDC(nullptr);
    BuildAtlas(atlas, screen);
    ReleaseDC(nullptr, screen);
  }
}
