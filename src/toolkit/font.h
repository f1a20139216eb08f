// Fonts measured once into a record with the advance width of every
// character code, so that text widths never ask the platform. The record is
// plain data and is copied on purpose (the message list and the glyph atlases
// keep copies of the standard fonts); only its creator calls DestroyFont.
//
// The header is portable: the platform handles are declared the way the
// Windows headers declare them, so portable code can hold fonts and measure
// text without <windows.h>.
#pragma once

#include <cstddef>
#include <cstdint>

struct HFONT__;
struct HDC__;
using FontHandle = HFONT__*;
using DeviceContext = HDC__*;

struct Font {
  FontHandle handle = nullptr;
  std::uint8_t widths[256] = {};
  std::int32_t averageWidth = 0;
  std::int32_t lineHeight = 0;  // height plus external leading
};

// Style bits: the weight in the low two bits, then italic and underline.
enum FontStyle : int {
  FontStyleDefault = 0,
  FontStyleLight = 1,
  FontStyleNormal = 2,
  FontStyleBold = 3,
  FontStyleItalic = 4,
  FontStyleUnderline = 8,
};

// ClearType quality: the standard fonts and the fonts created later.
inline constexpr int FontQuality = 5;

struct FontInfo {
  char name[32] = {};  // face name, at most 31 characters
  int size = 0;        // points
  int style = 0;
  int quality = 0;
};

// Creates a logical font and measures it (on dc, or on the display context
// when dc is nil). Sizes are points; without a dc they are taken at a fixed
// 96 dots per inch.
void CreateFont(Font& font, DeviceContext dc, const char* name, int size, int style, int quality);
// Reads the average width, line height and the 256 advance widths of the
// font as selected into dc; dc keeps the font it had.
void MeasureFont(Font& font, DeviceContext dc);
void DestroyFont(Font& font);
FontInfo GetFontInfo(const Font& font);

// Sum of the widths of the first length characters of text.
int TextWidth(const Font& font, const char* text, std::size_t length);
// The same for a zero-terminated text; 0 for nil.
int TextWidth(const Font& font, const char* text);

// The rules between points, styles and the platform's logical font fields.
// dotsPerInch 0 stands for "no device": a fixed 96 dots per inch.
int FontHeightForSize(int size, int dotsPerInch);
int FontSizeForHeight(int height);
int FontWeightForStyle(int style);
int FontStyleForWeight(int weight, bool italic);
