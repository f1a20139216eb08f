// Fonts on GDI: creation from points and style bits, measurement into the
// 256-entry width table, and the way back from a handle to its description.
#include <type_traits>

#include "base/text.h"
#include "base/windows_api.h"
#include "toolkit/draw_surface.h"
#include "toolkit/font.h"

static_assert(std::is_same_v<FontHandle, HFONT> && std::is_same_v<DeviceContext, HDC>,
              "the portable handle declarations must name the platform's types");

void CreateFont(Font& font, DeviceContext dc, const char* name, int size, int style, int quality) {
  LOGFONTA description = {};
  description.lfHeight = FontHeightForSize(size, dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0);
  description.lfWeight = FontWeightForStyle(style);
  description.lfItalic = (style & FontStyleItalic) ? 1 : 0;
  description.lfUnderline = (style & FontStyleUnderline) ? 1 : 0;
  description.lfQuality = BYTE(quality);
  // A face name longer than the platform's field leaves it empty: the
  // platform then picks its default face rather than a cut name.
  CopyText(description.lfFaceName, LF_FACESIZE, name ? name : "");
  font = Font{};
  font.handle = CreateFontIndirectA(&description);
  if (dc) {
    MeasureFont(font, dc);
  } else if (DisplayContext) {
    MeasureFont(font, DisplayContext);
  } else {
    // Before the toolkit has started there is no display context of ours;
    // the screen's context measures the same.
    HDC screen = GetDC(nullptr);
    MeasureFont(font, screen);
    ReleaseDC(nullptr, screen);
  }
}

void MeasureFont(Font& font, DeviceContext dc) {
  if (!font.handle || !dc) return;
  HGDIOBJ previous = SelectObject(dc, font.handle);
  TEXTMETRICA metrics = {};
  if (GetTextMetricsA(dc, &metrics)) {
    font.averageWidth = metrics.tmAveCharWidth;
    font.lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
  }
  INT widths[256] = {};
  if (GetCharWidth32A(dc, 0, 255, widths)) {
    for (int c = 0; c < 256; ++c) font.widths[c] = std::uint8_t(widths[c]);
  }
  if (previous) SelectObject(dc, previous);
}

void DestroyFont(Font& font) {
  if (font.handle) DeleteObject(font.handle);
  font.handle = nullptr;
}

FontInfo GetFontInfo(const Font& font) {
  FontInfo info;
  LOGFONTA description = {};
  if (!font.handle || !GetObjectA(font.handle, sizeof description, &description)) return info;
  CopyText(info.name, sizeof info.name, description.lfFaceName);
  info.size = FontSizeForHeight(description.lfHeight);
  info.style = FontStyleForWeight(description.lfWeight, description.lfItalic != 0);
  info.quality = description.lfQuality;
  return info;
}
