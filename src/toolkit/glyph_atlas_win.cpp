// Building a glyph atlas with GDI: the characters drawn opaque into their
// cells of a bitmap compatible with the display, a row of 16 cells with one
// call, then copied into a 24-bit image.
#include "toolkit/glyph_atlas.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/windows_api.h"
#include "toolkit/draw_surface.h"
#include "toolkit/gdi_objects.h"

namespace {

// Draws the 16 x 16 cells into a bitmap of the display's format and copies
// it into atlas.image; the image stays empty when the platform fails.
void BuildAtlas(GlyphAtlas& atlas, HDC reference) {
  const int lineHeight = atlas.font.lineHeight;
  const int width = 16 * atlas.cellWidth;
  const int height = 16 * lineHeight;
  MemoryContext memory(reference);
  BitmapObject bitmap(CreateCompatibleBitmap(reference, width, height));
  if (!memory || !bitmap) return;
  {
    ObjectSelection selected(memory.get(), bitmap.get());
    DrawSurface surface;
    InitSurface(surface, memory.get(), width, height);
    SetSurfaceFont(surface, atlas.font);
    // The context's default colours, black text on white, are left in force.
    // Every character advances by a whole cell, so that each starts one pixel
    // from its cell's left edge; the cells are wider than any character by
    // more than the ink a glyph of these fonts puts beside its advance.
    INT advances[16];
    std::fill(std::begin(advances), std::end(advances), INT(atlas.cellWidth));
    for (int row = 0; row < 16; ++row) {
      char characters[16];
      for (int column = 0; column < 16; ++column) characters[column] = char(row * 16 + column);
      const RECT line{0, row * lineHeight, width, (row + 1) * lineHeight};
      ExtTextOutA(memory.get(), 1, line.top, ETO_OPAQUE | ETO_CLIPPED, &line, characters, 16, advances);
    }
    RestoreSurface(surface);
  }
  // The bitmap is no longer selected, as GetDIBits requires. It fills in
  // fields of the description it is given, so it gets a copy of the header:
  // the image's own header stays as the image defines it.
  CreateImage24(atlas.image, width, height);
  BITMAPINFO description = {};
  std::memcpy(&description.bmiHeader, atlas.image.Block(), sizeof description.bmiHeader);
  if (GetDIBits(memory.get(), bitmap.get(), 0, UINT(height), PixelRows(atlas.image),
                &description, DIB_RGB_COLORS) != height)
    FreeImage(atlas.image);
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
