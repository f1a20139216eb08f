// The two colour forms of the program and the toolkit's fixed palette.
//
// A platform colour value is what the device takes: red in the low byte, then
// green and blue (0x00BBGGRR). A pixel value is what images hold: the bytes
// blue, green, red, alpha in memory, read as a little-endian number
// 0xAARRGGBB, alpha straight (not premultiplied).
#pragma once

#include <cstdint>

using Colour = std::uint32_t;
// The same alias as the images' own pixel type.
using PixelValue = std::uint32_t;

constexpr Colour Rgb(int red, int green, int blue) {
  return Colour(red & 0xFF) | Colour(green & 0xFF) << 8 | Colour(blue & 0xFF) << 16;
}
constexpr Colour Rgba(int red, int green, int blue, int alpha) {
  return Rgb(red, green, blue) | Colour(alpha & 0xFF) << 24;
}
constexpr int RedOf(Colour colour) { return int(colour & 0xFF); }
constexpr int GreenOf(Colour colour) { return int(colour >> 8 & 0xFF); }
constexpr int BlueOf(Colour colour) { return int(colour >> 16 & 0xFF); }

// Opaque pixel of a colour; a fourth byte of the colour is not carried over.
constexpr PixelValue ColourToPixel(Colour colour) {
  return PixelValue(0xFF000000u) | PixelValue(RedOf(colour)) << 16 |
         PixelValue(GreenOf(colour)) << 8 | PixelValue(BlueOf(colour));
}
// The colour of a pixel. Alpha is dropped: the device would read a fourth
// byte as a palette selector, not as transparency.
constexpr Colour PixelToColour(PixelValue pixel) {
  return Rgb(int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF));
}

// The palette.
inline constexpr Colour DarkGreyColour = Rgb(64, 64, 64);          // frame shadow
inline constexpr Colour GreyColour = Rgb(128, 128, 128);           // frame, disabled text
inline constexpr Colour BackgroundColour = Rgb(219, 219, 219);     // dialogs, groups, buttons
inline constexpr Colour WhiteColour = Rgb(255, 255, 255);
inline constexpr Colour BlackColour = Rgb(0, 0, 0);
inline constexpr Colour BlueColour = Rgb(100, 100, 192);
inline constexpr Colour LightBlueColour = Rgb(204, 204, 255);      // focused control background
inline constexpr Colour TipBackgroundColour = Rgb(255, 255, 215);
inline constexpr Colour LightBlueGreyColour = Rgb(222, 232, 255);
inline constexpr Colour OrangeRedColour = Rgb(255, 64, 0);

inline constexpr PixelValue GreyPixel = ColourToPixel(GreyColour);
inline constexpr PixelValue BackgroundPixel = ColourToPixel(BackgroundColour);
inline constexpr PixelValue WhitePixel = ColourToPixel(WhiteColour);
inline constexpr PixelValue BlackPixel = ColourToPixel(BlackColour);
inline constexpr PixelValue BluePixel = ColourToPixel(BlueColour);
inline constexpr PixelValue OrangeRedPixel = ColourToPixel(OrangeRedColour);
inline constexpr PixelValue TransparentWhitePixel = 0x00FFFFFFu;
inline constexpr PixelValue TransparentBlackPixel = 0x00000000u;
// Bytes 170, 0, 255, 255 (blue, green, red, alpha).
inline constexpr PixelValue VioletPixel = 0xFFFF00AAu;

static_assert(WhitePixel == 0xFFFFFFFFu && BlackPixel == 0xFF000000u);

// One step of a gradient between two channel values: first at index 0,
// second at index count - 1, truncating toward zero; a gradient of one step
// is the first value.
constexpr int GradientValue(int first, int second, int index, int count) {
  return count > 1 ? first - (first - second) * index / (count - 1) : first;
}
