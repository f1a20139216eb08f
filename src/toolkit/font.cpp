// Text measurement and the size/style rules of fonts; no platform calls.
#include "toolkit/font.h"

int TextWidth(const Font& font, const char* text, std::size_t length) {
  int width = 0;
  for (std::size_t i = 0; i < length; ++i) width += font.widths[static_cast<unsigned char>(text[i])];
  return width;
}

int TextWidth(const Font& font, const char* text) {
  if (!text) return 0;
  int width = 0;
  for (; *text; ++text) width += font.widths[static_cast<unsigned char>(*text)];
  return width;
}

// Rounds numerator / denominator half away from zero, as the platform's
// MulDiv does; denominator is positive.
static int RoundedQuotient(long long numerator, long long denominator) {
  long long half = denominator / 2;
  return int(numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator));
}

int FontHeightForSize(int size, int dotsPerInch) {
  // A negative height asks for the character height (em size) in pixels.
  if (dotsPerInch <= 0) return -RoundedQuotient(static_cast<long long>(size) * 4, 3);
  return -RoundedQuotient(static_cast<long long>(size) * dotsPerInch, 72);
}

int FontSizeForHeight(int height) { return -height * 3 / 4; }

int FontWeightForStyle(int style) {
  switch (style & 3) {
    case FontStyleLight: return 200;
    case FontStyleNormal: return 400;
    case FontStyleBold: return 700;
    default: return 0;  // the platform's default weight
  }
}

int FontStyleForWeight(int weight, bool italic) {
  int style = weight <= 200 ? FontStyleLight : weight <= 400 ? FontStyleNormal : FontStyleBold;
  return italic ? style | FontStyleItalic : style;
}
